/*
 * Implements SUM, AVG, MIN, MAX, COUNT and COUNT(*). The grouping operator resets a node, calls
 * AccumulateAggregates once per row of a group, and reads the result with GetValue. SUM, MIN and
 * MAX keep their running result in value_. AVG keeps its running sum in accumulator_ and divides
 * by counter_ when read, and the COUNT kinds only count. With DISTINCT, an argument already in
 * seen_ is skipped.
 */
#include "engine/sql/expr/QORExprNodeAggregated.h"

#include <utility>

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORException.h"
#include "engine/sql/expr/QORExprRowSource.h"

TQORExprNodeAggregated::TQORExprNodeAggregated(TQORExprKind kind, bool distinct, Ptr argument)
    : TQORExprNode(kind, 1, 0, std::move(argument)), distinct_(distinct) {}

bool TQORExprNodeAggregated::ValueLess::operator()(const TQORVariant& a, const TQORVariant& b) const {
    // A strict ordering built from the three-way comparison, usable as a sorted container's
    // comparator.
    return QORThreeWay(a.Compare(b, true, false, false)) < 0;
}

void TQORExprNodeAggregated::ResetAggregates() {
    // Clears everything a group accumulates; a null value_ or accumulator_ means no value yet to
    // Combine.
    counter_ = 0;
    value_.Clear();
    accumulator_.Clear();
    seen_.clear();
}

void TQORExprNodeAggregated::Combine(const TQORVariant& argument, TQORVariant& running) const {
    switch (kind_) {
    case ekSum:
        if (!argument.IsNumeric())
            throw EQORException(30132, "SUM");
        if (running.IsNull()) {
            // The first non-null argument starts the sum: SMALLINT values 30000 and 30000 are
            // summed in 64 bits as 60000.
            running.Assign(argument, true);
            // Integer sums are kept in 64 bits, the result type, so that they do not overflow early.
            if (!QORIsFloatType(running.DataType()) && running.DataType() != bdtCurrency)
                running.ConvertTo(bdtLargeInt);
        } else {
            running.Add(argument);
        }
        return;
    case ekAvg:
        if (!argument.IsNumeric())
            throw EQORException(30133, "AVG");
        if (running.IsNull()) {
            running.Assign(argument, true);
            // The running AVG sum is held as a float; GetValue divides it by the number of
            // accumulated rows.
            running.ConvertTo(bdtFloat);
        } else {
            running.Add(argument);
        }
        return;
    case ekMin:
    case ekMax: {
        const int wanted = kind_ == ekMin ? QOR_CMP_LESS : QOR_CMP_GREATER;
        // The value is replaced only on a strict win, so among equal values the first one stays.
        if (running.IsNull() || argument.Compare(running, true, false, true) == wanted)
            running.Assign(argument, true);
        return;
    }
    default:
        throw EQORException(30134, KindName());
    }
}

void TQORExprNodeAggregated::AccumulateAggregates() {
    if (kind_ == ekCountAll) {
        ++counter_;
        return;
    }
    // Kinds other than the five aggregates raise 30134 before any state changes.
    if (kind_ != ekSum && kind_ != ekAvg && kind_ != ekMin && kind_ != ekMax && kind_ != ekCount)
        throw EQORException(30134, KindName());
    const TQORVariant& argument = Child(0).GetValue();
    // Nulls are neither combined nor counted, so COUNT(column) counts non-null values while
    // COUNT(*) counts every row.
    if (argument.IsNull()) return;
    if (distinct_ && seen_.contains(argument)) return;
    if (kind_ != ekCount) {
        // Computed aside and swapped in, so that a failure changes nothing.
        TQORVariant& running = kind_ == ekAvg ? accumulator_ : value_;
        work_.Assign(running, true);
        Combine(argument, work_);
        // The argument is marked as seen only after Combine succeeded, so a row that raised is not
        // taken as seen.
        if (distinct_) seen_.insert(argument);
        std::swap(work_, running);
    } else if (distinct_) {
        seen_.insert(argument);
    }
    // counter_ counts accumulated arguments, excluding nulls and DISTINCT duplicates; AVG divides
    // by it.
    ++counter_;
}

const TQORVariant& TQORExprNodeAggregated::GetValue() {
    switch (kind_) {
    case ekCount:
    case ekCountAll:
        value_.Clear(bdtInteger);
        // The 64-bit counter is narrowed to the 32-bit integer result.
        value_.SetAsInteger(static_cast<std::int32_t>(counter_));
        break;
    case ekAvg:
        // With no rows the result is a null float; otherwise a sum of 10 over 4 rows gives 2.5.
        if (counter_ == 0 || accumulator_.IsNull()) {
            value_.Clear(bdtFloat);
        } else {
            TQORVariant count(bdtFloat);
            count.SetAsFloat(static_cast<double>(counter_));
            work_.Assign(accumulator_, true);
            work_.Divide(count);
            std::swap(work_, value_);
        }
        break;
    case ekSum:
    case ekMin:
    case ekMax:
        // These kinds already hold their result in value_.
        break;
    default:
        throw EQORException(30134, KindName());
    }
    return value_;
}

TQORFieldDataType TQORExprNodeAggregated::GetDataType() const {
    switch (kind_) {
    case ekSum: {
        const TQORFieldDataType type = Child(0).GetDataType();
        const bool keeps =
            type == fdtSingle || type == fdtFloat || type == fdtExtended || type == fdtCurrency;
        // Float and currency sums keep their type; other sums report LargeInt, matching the 64-bit
        // running sum.
        return keeps ? type : TQORFieldDataType{fdtLargeInt};
    }
    case ekAvg:
        return fdtFloat;
    case ekMin:
    case ekMax:
        return Child(0).GetDataType();
    default:
        // COUNT, COUNT(*) and any other kind report integer.
        return fdtInteger;
    }
}

std::int32_t TQORExprNodeAggregated::GetDataSize() const {
    return kind_ == ekMin || kind_ == ekMax ? Child(0).GetDataSize() : 0;
}

bool TQORExprNodeAggregated::CanEvaluateAt(const TQORExprRowSource& source) const {
    // An aggregate can be evaluated only on a grouping source, whatever its argument.
    return source.IsGrouping();
}
