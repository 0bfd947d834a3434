#pragma once
// Prediction by partial matching: the next byte is predicted from the contexts of the last
// 1 .. order bytes. Coding starts at the longest context seen before; a byte that context has
// never followed is coded as an escape to the next shorter context, with the bytes already
// ruled out excluded from the counts, down to order 0 and finally to a flat distribution over
// all 256 bytes plus an end-of-data symbol. Escape counts follow the number of distinct bytes
// seen in a context.
//
// Every context of order 0 .. order along the history exists and is updated after each byte, so
// the model is a trie of contexts whose symbols point at the next longer context. A context's
// symbols lie side by side in one array (sized in powers of two, reused through free lists) so
// that scanning them stays in cache; more frequent symbols drift to the front. The model is
// capped by its memory budget and starts afresh when full. Encoder and decoder run identical
// updates and so stay in step.
#include <cstddef>
#include <cstdint>

#include "engine/core/QORMemoryManager.h"
#include "engine/compression/QORRangeCoder.h"

class TQORPPMModel {
public:
    static constexpr int kEndOfData = 256;

    TQORPPMModel(int order, std::size_t memoryBytes);

    void Encode(int symbol, TQORRangeEncoder& encoder);
    // A byte, or kEndOfData.
    int Decode(TQORRangeDecoder& decoder);

private:
    struct TSymbol {
        std::uint32_t child; // the context this symbol extends into, 0 if none yet
        std::uint16_t freq;
        std::uint8_t symbol;
        std::uint8_t unused;
    };
    struct TContext {
        std::uint32_t symbols;  // first slot of the symbol array in the arena
        std::uint32_t total;    // sum of the symbols' frequencies
        std::uint16_t count;    // distinct symbols
        std::uint8_t sizeClass; // the array holds 2^sizeClass symbols
        std::uint8_t unused;
    };
    // The counts a context offers once the excluded symbols are left out.
    struct TTotals {
        std::uint32_t total = 0;
        std::uint32_t distinct = 0;
    };
    // A growing array of T in engine memory, index 0 reserved for "none".
    template <typename T> class TPool {
    public:
        T* Data() const { return reinterpret_cast<T*>(block_.get()); }
        std::uint32_t Used() const { return used_; }
        void Clear() { used_ = 1; }
        // False when count more items would pass limit.
        bool Reserve(std::uint32_t count, std::uint32_t limit);
        std::uint32_t Take(std::uint32_t count) {
            const std::uint32_t first = used_;
            used_ += count;
            return first;
        }

    private:
        TQORBuffer block_;
        std::uint32_t capacity_ = 0;
        std::uint32_t used_ = 1;
    };

    static constexpr int kMaxOrder = 16;
    static constexpr int kSizeClasses = 9; // 1 .. 256 symbols
    static constexpr std::uint32_t kMaxContextTotal = 1u << 14;

    void Reset();
    bool HasRoomForUpdate();
    std::uint32_t NewContext();
    std::uint32_t TakeArray(int sizeClass);
    void FreeArray(std::uint32_t first, int sizeClass);
    TTotals Totals(const TContext& context) const;
    bool Excluded(int symbol) const { return excluded_[symbol] == stamp_; }
    void ExcludeAll(const TContext& context);
    void BeginSymbol();
    void Update(int symbol);
    void Rescale(TContext& context);
    TSymbol* SymbolsOf(const TContext& context) const { return symbols_.Data() + context.symbols; }

    int order_;
    std::uint32_t contextLimit_;
    std::uint32_t symbolLimit_;
    std::size_t memoryBytes_;
    TPool<TContext> contexts_;
    TPool<TSymbol> symbols_;
    std::uint32_t freeArrays_[kSizeClasses] = {};
    // current_[k]: the context of the last k bytes, for k = 0 .. depth_.
    std::uint32_t current_[kMaxOrder + 1] = {};
    int depth_ = 0;
    // A symbol is excluded while its stamp equals the current one; no clearing between symbols.
    std::uint32_t excluded_[kEndOfData + 1] = {};
    std::uint32_t stamp_ = 0;
    int excludedCount_ = 0;
};
