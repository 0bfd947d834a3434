/*
 * Keeps the PPM model as a trie in one growable node pool. Each symbol is coded by walking its
 * contexts from depth_ down to order 0, escaping and excluding symbols on the way, then falling to
 * a flat stage. Encode and Decode take the same walk over the same counts and call Update at the
 * same points, so the decoder rebuilds exactly the model the encoder had. Exclusion works by
 * stamping symbols, so BeginSymbol normally clears nothing.
 */
#include "engine/disk/QORPPMModel.h"

#include <algorithm>
#include <cstring>
#include <limits>

TQORPPMModel::TQORPPMModel(int order, std::size_t memoryBytes) : order_(std::clamp(order, 1, kMaxOrder)) {
    // Budgets below 68 nodes (4 * 17) are raised to 68, twice what one update at depth 16 can add;
    // the top stays below 2^32 so node indices fit uint32.
    const std::size_t nodes = memoryBytes / sizeof(TNode);
    // Room for at least one full update besides the root, whatever the budget.
    nodeBudget_ = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(nodes, 4 * (kMaxOrder + 1), std::numeric_limits<std::uint32_t>::max() - 1));
    Reset();
}

// Growth doubles, starting from at least 65536 nodes, is capped by the budget and is never less
// than the need. Example: capacity 65536 and need 65600 under a budget of 100000 grow to
// min(131072, 100000) = 100000.
bool TQORPPMModel::EnsureRoom(std::uint32_t nodes) {
    const std::uint64_t need = std::uint64_t(used_) + nodes;
    if (need <= capacity_) return true;
    if (need > nodeBudget_) return false;
    const std::uint64_t grown = std::max<std::uint64_t>(std::uint64_t(capacity_) * 2, 65536);
    const auto capacity = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(need, std::min<std::uint64_t>(grown, nodeBudget_)));
    void* block =
        TQORMemoryManager::Instance().Reallocate(pool_.get(), std::size_t(capacity) * sizeof(TNode));
    (void)pool_.release();
    pool_.reset(static_cast<std::uint8_t*>(block));
    capacity_ = capacity;
    return true;
}

std::uint32_t TQORPPMModel::NewNode() {
    const std::uint32_t index = used_++;
    std::memset(&Nodes()[index], 0, sizeof(TNode));
    return index;
}

// The pool and its capacity are kept; only the node count restarts, which drops everything
// learned.
void TQORPPMModel::Reset() {
    used_ = 1; // node 0 stands for "none"
    EnsureRoom(1);
    const std::uint32_t root = NewNode();
    Nodes()[root].c = {0, 0, 0};
    contexts_[0] = root;
    depth_ = 0;
}

void TQORPPMModel::BeginSymbol() {
    // When the stamp wraps to 0, entries still holding 0 would read as excluded, so all are
    // cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(std::begin(excluded_), std::end(excluded_), 0u);
        stamp_ = 1;
    }
    excludedCount_ = 0;
}

void TQORPPMModel::Exclude(int symbol) {
    excluded_[symbol] = stamp_;
    ++excludedCount_;
}

void TQORPPMModel::ExcludeAll(std::uint32_t context) {
    const TNode* n = Nodes();
    for (std::uint32_t s = n[context].c.first; s; s = n[s].s.next)
        if (!Excluded(n[s].s.symbol)) Exclude(n[s].s.symbol);
}

// The escape gets one unit per distinct symbol. Example: a context with a:3 and b:1, b excluded,
// gives total 3, distinct 1 and a range of 4 whose last unit is the escape.
TQORPPMModel::TTotals TQORPPMModel::Totals(std::uint32_t context) const {
    TTotals t;
    const TNode* n = Nodes();
    for (std::uint32_t s = n[context].c.first; s; s = n[s].s.next) {
        if (Excluded(n[s].s.symbol)) continue;
        t.total += n[s].s.freq;
        ++t.distinct;
    }
    return t;
}

void TQORPPMModel::Rescale(TContext& context) {
    TNode* n = Nodes();
    context.total = 0;
    for (std::uint32_t s = context.first; s; s = n[s].s.next) {
        // Halving rounds up, so a frequency of 1 stays 1 and no symbol falls to zero; 5 becomes 3.
        n[s].s.freq = static_cast<std::uint16_t>((n[s].s.freq + 1) / 2);
        context.total += n[s].s.freq;
    }
}

// Example at order 2 after "ab", coding "c": contexts root, "b" and "ab" each count "c". The "c"
// symbols in root and "b" get child contexts, which become contexts_[1] = "c" and contexts_[2] =
// "bc"; "ab" is at the top order and gets no child.
void TQORPPMModel::Update(int symbol) {
    // Each order may add one symbol and one context.
    if (!EnsureRoom(2 * (depth_ + 1))) {
        // Over budget, the symbol goes unrecorded and the model restarts. A decoder built with the
        // same order and budget reaches this point with the same counts and restarts too.
        Reset();
        return;
    }
    // Taken after EnsureRoom, which may move the pool; NewNode below never grows it, so n stays
    // valid.
    TNode* n = Nodes();
    std::uint32_t next[kMaxOrder + 1];
    for (int k = 0; k <= depth_; ++k) {
        TContext& c = n[contexts_[k]].c;
        std::uint32_t previous = 0, s = c.first;
        while (s && n[s].s.symbol != symbol) {
            previous = s;
            s = n[s].s.next;
        }
        if (!s) {
            s = NewNode();
            n[s].s = {c.first, 0, 0, static_cast<std::uint8_t>(symbol)};
            c.first = s;
            ++c.count;
        } else if (previous) {
            // Frequent symbols drift to the front, which shortens the searches.
            n[previous].s.next = n[s].s.next;
            n[s].s.next = c.first;
            c.first = s;
        }
        ++n[s].s.freq;
        // A frequency never exceeds its context's total, so keeping totals near 2^14 keeps each
        // one well inside uint16.
        if (++c.total > kMaxContextTotal) Rescale(c);
        if (k < order_) {
            if (!n[s].s.child) {
                const std::uint32_t child = NewNode();
                n[child].c = {0, 0, 0};
                n[s].s.child = child;
            }
            next[k + 1] = n[s].s.child;
        }
    }
    depth_ = std::min(depth_ + 1, order_);
    for (int k = 1; k <= depth_; ++k)
        contexts_[k] = next[k];
}

void TQORPPMModel::Encode(int symbol, TQORRangeEncoder& encoder) {
    BeginSymbol();
    const TNode* n = Nodes();
    for (int k = depth_; k >= 0; --k) {
        const std::uint32_t context = contexts_[k];
        const TTotals t = Totals(context);
        if (t.distinct == 0) continue; // nothing to code here: the decoder skips it too
        std::uint32_t cum = 0;
        for (std::uint32_t s = n[context].c.first; s; s = n[s].s.next) {
            if (Excluded(n[s].s.symbol)) continue;
            if (n[s].s.symbol == symbol) {
                // Coded before Update, because Update changes the counts the decoder will use to
                // read this symbol.
                encoder.Encode(cum, n[s].s.freq, t.total + t.distinct);
                Update(symbol);
                return;
            }
            cum += n[s].s.freq;
        }
        encoder.Encode(t.total, t.distinct, t.total + t.distinct);
        // Once excluded, the symbols escaped from here take no room in any shorter context or in
        // the flat stage.
        ExcludeAll(context);
    }
    std::uint32_t cum = 0;
    for (int v = 0; v < symbol; ++v)
        if (!Excluded(v)) ++cum;
    // Flat over 257 values less the excluded ones: symbol 5 with 2 and 7 excluded gets cum 4 in a
    // range of 255.
    encoder.Encode(cum, 1, kEndOfData + 1 - excludedCount_);
    if (symbol != kEndOfData) Update(symbol);
}

int TQORPPMModel::Decode(TQORRangeDecoder& decoder) {
    BeginSymbol();
    const TNode* n = Nodes();
    for (int k = depth_; k >= 0; --k) {
        const std::uint32_t context = contexts_[k];
        const TTotals t = Totals(context);
        if (t.distinct == 0) continue;
        const std::uint32_t target = decoder.GetFreq(t.total + t.distinct);
        if (target >= t.total) {
            decoder.Decode(t.total, t.distinct);
            ExcludeAll(context);
            continue;
        }
        std::uint32_t cum = 0;
        for (std::uint32_t s = n[context].c.first; s; s = n[s].s.next) {
            if (Excluded(n[s].s.symbol)) continue;
            if (target < cum + n[s].s.freq) {
                const int symbol = n[s].s.symbol;
                decoder.Decode(cum, n[s].s.freq);
                Update(symbol);
                return symbol;
            }
            cum += n[s].s.freq;
        }
    }
    const std::uint32_t target = decoder.GetFreq(kEndOfData + 1 - excludedCount_);
    std::uint32_t cum = 0;
    int symbol = 0;
    for (;; ++symbol) {
        if (Excluded(symbol)) continue;
        // Walks the values left, counting each. Target 4 with 2 and 7 excluded passes 0, 1, 3 and
        // 4 and stops at 5; the kEndOfData test ends the walk even when the target lies past the
        // range.
        if (cum == target || symbol == kEndOfData) break;
        ++cum;
    }
    decoder.Decode(cum, 1);
    if (symbol != kEndOfData) Update(symbol);
    return symbol;
}
