#pragma once
// Prediction by partial matching: the next byte is predicted from the contexts of the last
// 1 .. order bytes. Coding starts at the longest context seen before; a byte that context has
// never followed is coded as an escape to the next shorter context, with the bytes already
// ruled out excluded from the counts, down to order 0 and finally to a flat distribution over
// all 256 bytes plus an end-of-data symbol. Escape counts follow the number of distinct bytes
// seen in a context.
//
// Every context of order 0 .. order along the history exists and is updated after each byte, so
// the model is a trie of contexts whose symbols point at the next longer context. The trie lives
// in a pool of fixed-size nodes capped by the memory budget; when the pool is full the model
// starts afresh. Encoder and decoder run identical updates and so stay in step.
#include <cstddef>
#include <cstdint>

#include "engine/core/QORMemoryManager.h"
#include "engine/disk/QORRangeCoder.h"

class TQORPPMModel {
public:
    static constexpr int kEndOfData = 256;

    TQORPPMModel(int order, std::size_t memoryBytes);

    void Encode(int symbol, TQORRangeEncoder& encoder);
    // A byte, or kEndOfData.
    int Decode(TQORRangeDecoder& decoder);

private:
    struct TSymbol {
        std::uint32_t next;  // next symbol of the same context, 0 at the end
        std::uint32_t child; // the context this symbol extends into, 0 if none yet
        std::uint16_t freq;
        std::uint8_t symbol;
    };
    struct TContext {
        std::uint32_t first; // first symbol, 0 when none
        std::uint32_t total; // sum of the symbols' frequencies
        std::uint16_t count; // distinct symbols
    };
    union TNode {
        TSymbol s;
        TContext c;
    };
    // The counts a context offers once the excluded symbols are left out.
    struct TTotals {
        std::uint32_t total = 0;
        std::uint32_t distinct = 0;
    };

    static constexpr int kMaxOrder = 16;
    static constexpr std::uint32_t kMaxContextTotal = 1u << 14;

    void Reset();
    std::uint32_t NewNode();
    // False when the budget cannot hold that many more nodes.
    bool EnsureRoom(std::uint32_t nodes);
    TTotals Totals(std::uint32_t context) const;
    bool Excluded(int symbol) const { return excluded_[symbol] == stamp_; }
    void Exclude(int symbol);
    void ExcludeAll(std::uint32_t context);
    void BeginSymbol();
    void Update(int symbol);
    void Rescale(TContext& context);

    int order_;
    std::uint32_t nodeBudget_;
    TQORBuffer pool_;
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 0;
    // contexts_[k]: the context of the last k bytes, for k = 0 .. depth_.
    std::uint32_t contexts_[kMaxOrder + 1] = {};
    int depth_ = 0;
    // A symbol is excluded while its stamp equals the current one; no clearing between symbols.
    std::uint32_t excluded_[kEndOfData + 1] = {};
    std::uint32_t stamp_ = 0;
    int excludedCount_ = 0;

    TNode* Nodes() const { return reinterpret_cast<TNode*>(pool_.get()); }
};
