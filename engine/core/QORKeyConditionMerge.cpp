/*
 * Decides how two key conditions on one index combine. QORKeyConditionsCompatible rejects an
 * equality paired with a strict bound when the bound covers more fields. QORMergeKeyConditions
 * looks up, by the kept operation, the added operation and the sign of r, which condition
 * survives, whether both stay, or whether no record can pass. Because r compares only the shorter
 * key, the field counts kf and nf decide several of the r = 0 cases.
 */
#include "engine/core/QORKeyConditionMerge.h"

bool QORKeyConditionsCompatible(TQORKeyOperation kept, std::int32_t keptFields, TQORKeyOperation added,
                                std::int32_t addedFields) {
    auto strict = [](TQORKeyOperation op) { return op == kopLess || op == kopGreater; };
    // Example: a kept "=" on 2 fields and an added "<" on 3 fields gives 2 >= 3, which is false,
    // so they are incompatible. With the "=" on 3 fields and the "<" on 2 they are compatible.
    if (kept == kopEqual && strict(added)) return keptFields >= addedFields;
    if (added == kopEqual && strict(kept)) return addedFields >= keptFields;
    return true;
}

TQORMergeOutcome QORMergeKeyConditions(TQORKeyOperation kept, TQORKeyOperation added, int r, std::int32_t kf,
                                       std::int32_t nf) {
    using O = TQORMergeOutcome;
    const O K = O::KeepKept, N = O::TakeNew, F = O::TakeFewer, M = O::TakeMore, Q = O::TakeMoreEqual,
            B = O::KeepBoth, E = O::Empty;
    // by(r<0, r=0, r>0)
    auto by = [r](O less, O equal, O greater) { return r < 0 ? less : r == 0 ? equal : greater; };
    switch (kept) {
    case kopEqual:
        switch (added) {
        case kopEqual:
            // Two different equality keys leave no record. Equal keys over the shorter field count
            // keep the one covering more fields, since it implies the other.
            return by(E, M, E);
        case kopLess:
            return by(K, E, E);
        case kopGreater:
            return by(E, E, K);
        case kopLessEqual:
            // Example: a kept "=" on 3 fields and an added "<=" on 2 fields with r = 0 gives 3 >=
            // 2, so the equality alone stays. With the "=" on 1 field and the "<=" on 2, the
            // equality says nothing about the second field, so both stay.
            return by(K, kf >= nf ? K : B, E);
        case kopGreaterEqual:
            return by(E, kf >= nf ? K : B, K);
        }
        break;
    case kopLess:
        switch (added) {
        case kopEqual:
            return by(E, E, N);
        case kopLess:
            return by(K, F, N);
        case kopGreater:
            return by(E, E, B);
        case kopLessEqual:
            return by(K, K, N);
        case kopGreaterEqual:
            return by(E, kf <= nf ? E : B, B);
        }
        break;
    case kopGreater:
        switch (added) {
        case kopEqual:
            return by(N, E, E);
        case kopLess:
            return by(B, E, E);
        case kopGreater:
            return by(N, F, K);
        case kopLessEqual:
            return by(B, kf <= nf ? E : B, E);
        case kopGreaterEqual:
            return by(N, K, K);
        }
        break;
    case kopLessEqual:
        switch (added) {
        case kopEqual:
            return by(E, nf >= kf ? N : B, N);
        case kopLess:
            return by(K, B, N);
        case kopGreater:
            return by(E, nf <= kf ? E : B, B);
        case kopLessEqual:
            return by(K, M, N);
        case kopGreaterEqual:
            // A "<=" and a ">=" with the same key over the same field count admit only that key,
            // so the longer one becomes an equality. With different counts both bounds stay.
            return by(E, kf == nf ? Q : B, B);
        }
        break;
    case kopGreaterEqual:
        switch (added) {
        case kopEqual:
            return by(N, nf >= kf ? N : B, E);
        case kopLess:
            return by(B, nf <= kf ? E : B, E);
        case kopGreater:
            return by(N, N, K);
        case kopLessEqual:
            return by(B, kf == nf ? Q : B, E);
        case kopGreaterEqual:
            return by(N, M, K);
        }
        break;
    }
    // Any operation pair not handled above keeps both conditions.
    return B;
}
