/*
 * Implements the PPM context trie in two index-addressed pools, one of contexts and one of symbol
 * slots, both held to the memory budget. Encode and Decode walk current_ from the deepest context
 * down to order 0, coding an escape and excluding that context's symbols at each miss, and end in
 * a flat choice. A found byte goes to Update, which counts it in every context along current_,
 * creates missing child contexts and moves current_ one byte on. BeginSymbol opens each symbol so
 * that the previous symbol's exclusions no longer count.
 */
#include "engine/compression/QORPPMModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

// Grows to at least need, doubling with a floor of 16384 items and a cap of limit; capacity 0,
// need 1, limit 1024 grows to 1024. Returns false, changing nothing, when need is above limit.
template <typename T> bool TQORPPMModel::TPool<T>::Reserve(std::uint32_t count, std::uint32_t limit) {
    const std::uint64_t need = std::uint64_t(used_) + count;
    if (need <= capacity_) return true;
    if (need > limit) return false;
    const std::uint64_t grown =
        std::min<std::uint64_t>(std::max<std::uint64_t>(std::uint64_t(capacity_) * 2, 16384), limit);
    const auto capacity = static_cast<std::uint32_t>(std::max(need, grown));
    void* block = TQORMemoryManager::Instance().Reallocate(block_.get(), std::size_t(capacity) * sizeof(T));
    (void)block_.release();
    block_.reset(static_cast<std::uint8_t*>(block));
    capacity_ = capacity;
    return true;
}

TQORPPMModel::TQORPPMModel(int order, std::size_t memoryBytes)
    : order_(std::clamp(order, 1, kMaxOrder)), memoryBytes_(memoryBytes) {
    // Either pool may take most of the budget; together they are held to it by HasRoomForUpdate.
    // Whatever the budget, there is room for one full update besides the root.
    const std::size_t floor = 1024;
    const std::size_t cap = std::numeric_limits<std::uint32_t>::max() / 2;
    // The number of contexts the budget pays for, at least 1024 and at most half the 32-bit range.
    contextLimit_ = static_cast<std::uint32_t>(std::clamp(memoryBytes / sizeof(TContext), floor, cap));
    // At least 65536 symbol slots, room for one update's 17 orders of 256 slots each.
    symbolLimit_ = static_cast<std::uint32_t>(std::clamp(memoryBytes / sizeof(TSymbol), 64 * floor, cap));
    Reset();
}

void TQORPPMModel::Reset() {
    contexts_.Clear();
    symbols_.Clear();
    // Clear forgets every array, so the free lists must be emptied too.
    std::fill(std::begin(freeArrays_), std::end(freeArrays_), 0u);
    // The root is reserved before NewContext takes it; with slot 0 kept for none it lands at index
    // 1.
    contexts_.Reserve(1, contextLimit_);
    current_[0] = NewContext();
    depth_ = 0;
}

// One update adds at most one context and one grown symbol array (up to 256 slots) per order.
bool TQORPPMModel::HasRoomForUpdate() {
    // One context and 256 slots per order: at depth 4 that is 5 contexts and 1280 slots, checked
    // in bytes against the larger of the budget and 64K symbols.
    const auto orders = static_cast<std::uint32_t>(depth_ + 1);
    const std::uint64_t bytes = std::uint64_t(contexts_.Used() + orders) * sizeof(TContext) +
                                std::uint64_t(symbols_.Used() + orders * 256) * sizeof(TSymbol);
    return bytes <= std::max<std::uint64_t>(memoryBytes_, 64 * 1024 * sizeof(TSymbol)) &&
           contexts_.Reserve(orders, contextLimit_) && symbols_.Reserve(orders * 256, symbolLimit_);
}

std::uint32_t TQORPPMModel::NewContext() {
    // Take checks no capacity, so Reset or HasRoomForUpdate must have reserved the slot.
    const std::uint32_t index = contexts_.Take(1);
    contexts_.Data()[index] = {0, 0, 0, 0, 0};
    return index;
}

std::uint32_t TQORPPMModel::TakeArray(int sizeClass) {
    // A head of 0 means an empty list, since slot 0 never starts an array.
    if (std::uint32_t first = freeArrays_[sizeClass]) {
        freeArrays_[sizeClass] = symbols_.Data()[first].child; // the free list runs through child
        return first;
    }
    // Size class c takes 2^c slots, e.g. class 3 takes 8.
    return symbols_.Take(1u << sizeClass);
}

void TQORPPMModel::FreeArray(std::uint32_t first, int sizeClass) {
    symbols_.Data()[first].child = freeArrays_[sizeClass];
    freeArrays_[sizeClass] = first;
}

void TQORPPMModel::BeginSymbol() {
    // When the counter wraps to 0, all stamps are cleared so that no stale stamp equals the new
    // one.
    if (++stamp_ == 0) {
        std::fill(std::begin(excluded_), std::end(excluded_), 0u);
        stamp_ = 1;
    }
    excludedCount_ = 0;
}

void TQORPPMModel::ExcludeAll(const TContext& context) {
    const TSymbol* s = SymbolsOf(context);
    for (std::uint32_t i = 0; i < context.count; ++i) {
        if (Excluded(s[i].symbol)) continue;
        excluded_[s[i].symbol] = stamp_;
        ++excludedCount_;
    }
}

TQORPPMModel::TTotals TQORPPMModel::Totals(const TContext& context) const {
    // With nothing excluded the context's stored total and count hold as they are.
    if (excludedCount_ == 0) return {context.total, context.count};
    TTotals t;
    const TSymbol* s = SymbolsOf(context);
    for (std::uint32_t i = 0; i < context.count; ++i) {
        if (Excluded(s[i].symbol)) continue;
        t.total += s[i].freq;
        ++t.distinct;
    }
    return t;
}

void TQORPPMModel::Rescale(TContext& context) {
    TSymbol* s = SymbolsOf(context);
    context.total = 0;
    for (std::uint32_t i = 0; i < context.count; ++i) {
        // Halving with rounding up keeps every frequency at least 1, so no symbol loses its range:
        // 3 becomes 2, 1 stays 1.
        s[i].freq = static_cast<std::uint16_t>((s[i].freq + 1) / 2);
        context.total += s[i].freq;
    }
}

void TQORPPMModel::Update(int symbol) {
    // A full model restarts empty at depth 0, and the byte just coded is not learned.
    if (!HasRoomForUpdate()) {
        Reset();
        return;
    }
    std::uint32_t next[kMaxOrder + 1];
    for (int k = 0; k <= depth_; ++k) {
        TContext& c = contexts_.Data()[current_[k]];
        std::uint32_t i = 0;
        while (i < c.count && SymbolsOf(c)[i].symbol != symbol)
            ++i;
        if (i == c.count) {
            if (c.count == 0) {
                c.symbols = TakeArray(0);
                c.sizeClass = 0;
            } else if (c.count == (1u << c.sizeClass)) {
                const std::uint32_t grown = TakeArray(c.sizeClass + 1);
                std::memcpy(symbols_.Data() + grown, SymbolsOf(c), c.count * sizeof(TSymbol));
                FreeArray(c.symbols, c.sizeClass);
                c.symbols = grown;
                ++c.sizeClass;
            }
            SymbolsOf(c)[i] = {0, 0, static_cast<std::uint8_t>(symbol), 0};
            ++c.count;
        }
        TSymbol* s = SymbolsOf(c);
        ++s[i].freq;
        // Keep the more frequent symbols in front: searches end sooner.
        if (i > 0 && s[i].freq > s[i - 1].freq) {
            std::swap(s[i], s[i - 1]);
            --i;
        }
        // The cap keeps total plus up to 256 escape counts, at most 16640, below the range coder's
        // kMaxTotal.
        if (++c.total > kMaxContextTotal) Rescale(c);
        // Only contexts shorter than order_ get children; next[k + 1] becomes the context one byte
        // longer.
        if (k < order_) {
            if (!s[i].child) {
                const std::uint32_t child = NewContext();
                SymbolsOf(contexts_.Data()[current_[k]])[i].child = child;
            }
            next[k + 1] = SymbolsOf(contexts_.Data()[current_[k]])[i].child;
        }
    }
    // Depth rises by one per byte up to order_: with order 3, current_[1..3] become the children
    // found in current_[0..2].
    depth_ = std::min(depth_ + 1, order_);
    for (int k = 1; k <= depth_; ++k)
        current_[k] = next[k];
}

void TQORPPMModel::Encode(int symbol, TQORRangeEncoder& encoder) {
    BeginSymbol();
    for (int k = depth_; k >= 0; --k) {
        const TContext& c = contexts_.Data()[current_[k]];
        const TTotals t = Totals(c);
        // An empty context, or one whose symbols are all excluded, offers no escape either.
        if (t.distinct == 0) continue; // nothing to code here: the decoder skips it too
        const TSymbol* s = SymbolsOf(c);
        std::uint32_t cum = 0;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            if (Excluded(s[i].symbol)) continue;
            if (s[i].symbol == symbol) {
                // The escape count equals the distinct count: frequencies 3 and 1 code out of 6,
                // with the escape at [4, 6).
                encoder.Encode(cum, s[i].freq, t.total + t.distinct);
                Update(symbol);
                return;
            }
            cum += s[i].freq;
        }
        encoder.Encode(t.total, t.distinct, t.total + t.distinct);
        ExcludeAll(c);
    }
    std::uint32_t cum = 0;
    // cum is the symbol's rank among the values not excluded; with 2 excluded the flat choice
    // spans 255 values.
    for (int v = 0; v < symbol; ++v)
        if (!Excluded(v)) ++cum;
    encoder.Encode(cum, 1, kEndOfData + 1 - excludedCount_);
    // End of data is never learned, so no context holds it.
    if (symbol != kEndOfData) Update(symbol);
}

int TQORPPMModel::Decode(TQORRangeDecoder& decoder) {
    BeginSymbol();
    for (int k = depth_; k >= 0; --k) {
        const TContext& c = contexts_.Data()[current_[k]];
        const TTotals t = Totals(c);
        if (t.distinct == 0) continue;
        const std::uint32_t target = decoder.GetFreq(t.total + t.distinct);
        // A target at or above the symbols' total falls in the escape range.
        if (target >= t.total) {
            decoder.Decode(t.total, t.distinct);
            ExcludeAll(c);
            continue;
        }
        const TSymbol* s = SymbolsOf(c);
        std::uint32_t cum = 0;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            if (Excluded(s[i].symbol)) continue;
            if (target < cum + s[i].freq) {
                const int symbol = s[i].symbol;
                decoder.Decode(cum, s[i].freq);
                Update(symbol);
                return symbol;
            }
            cum += s[i].freq;
        }
    }
    // A flat choice among the bytes not yet excluded and the end of the data, which no context
    // ever holds.
    const std::uint32_t target = decoder.GetFreq(kEndOfData + 1 - excludedCount_);
    std::uint32_t cum = 0;
    int symbol = 0;
    for (;; ++symbol) {
        if (Excluded(symbol)) continue;
        // kEndOfData is never excluded, since contexts hold only bytes, so the scan always stops
        // by it.
        if (cum == target || symbol == kEndOfData) break;
        ++cum;
    }
    // cum is now the chosen value's rank, matching what Encode coded.
    decoder.Decode(cum, 1);
    if (symbol != kEndOfData) Update(symbol);
    return symbol;
}
