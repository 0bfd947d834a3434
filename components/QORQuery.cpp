/*
 * Runs the query component's life cycle: it keeps the SQL lines and their parameters, prepares a
 * TQORLocalSQLProcessor that holds the database, runs statements, and lends the processor's result
 * cursor to the dataset. Changing the text or RequestLive closes and unprepares the query. Run
 * prepares on demand, and both ExecSQL and CreateCursor go through it: the first drops the result
 * and the second shows it. The nested master link calls MasterChanged, which reruns an open query.
 */
#include "components/QORQuery.h"

#include "components/QORDatabase.h"
#include "components/QOREngineValue.h"
#include "components/QORMainTexts.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/sql/lexer/QORLexer.h"
#include "platform/dataset/QORApplicationErrors.h"
#include "platform/dataset/QORField.h"

namespace {
// Lines are joined with '\n' between them and none after the last, so {"a","b"} gives "a\nb" and
// no lines give "".
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}
} // namespace

TQORQuery::TQORQuery(TComponent* owner) : TQORDataSet(owner) {}

TQORQuery::~TQORQuery() {
    try {
        // The master is detached first, so no master notification reaches a query that is being
        // torn down.
        masterLink_.SetDataSource(nullptr);
        Close();
        Unprepare();
    } catch (...) {
        // Nothing can take an error while the component goes away.
    }
}

// ---------------------------------------------------------------- properties

std::string TQORQuery::SQLText() const {
    return JoinLines(sql_);
}

void TQORQuery::SetSQL(const std::vector<std::string>& lines) {
    // The comparison is on the joined text, so {"a","b"} and {"a\nb"} count as the same text and
    // change nothing.
    if (JoinLines(lines) == SQLText()) return;
    // While loading, the lines are taken without closing, and Params is rebuilt whatever
    // ParamCheck says.
    if (IsLoading()) {
        sql_ = lines;
        ParseParams();
        return;
    }
    Close();
    Unprepare();
    sql_ = lines;
    if (paramCheck_ || IsDesigning()) ParseParams();
}

void TQORQuery::ParseParams() {
    TParams fresh;
    for (const std::string& name : TQORLexer::Outline(SQLText()).ParameterNames)
        fresh.CreateParam(ftUnknown, name);
    fresh.AssignValues(params_);
    params_ = std::move(fresh);
}

void TQORQuery::SetRequestLive(bool requestLive) {
    if (requestLive == requestLive_) return;
    Close();
    Unprepare();
    requestLive_ = requestLive;
}

void TQORQuery::SetDataSource(TDataSource* source) {
    // The loop walks the chain of sources through each query's own DataSource, stopping at a
    // dataset that is not a TQORQuery. Example: if this query's source shows B, and B's source
    // shows this query, the loop throws.
    for (TDataSource* link = source; link && link->DataSet();) {
        TDataSet* dataSet = link->DataSet();
        if (dataSet == this) throw QORComponentError(QORMainTexts::kCircularDataLinks, this);
        const auto* query = dynamic_cast<const TQORQuery*>(dataSet);
        link = query ? query->DataSource() : nullptr;
    }
    masterLink_.SetDataSource(source);
}

// ---------------------------------------------------------------- preparing and running

void TQORQuery::Prepare() {
    if (Active()) throw EQORException(30141);
    if (processor_) return;
    const std::string text = SQLText();
    if (text.size() < 2) throw EQORException(30142);
    if (DatabaseName().empty()) throw QORComponentError(QORMainTexts::kDatabaseNameBlank, this);
    UseDatabase(QOR_USE_STATEMENT, true);
    // If construction or Parse fails, the guard drops the processor and releases the database use.
    TQORUndoGuard unprepare([&] {
        processor_.reset();
        UseDatabase(QOR_USE_STATEMENT, false);
    });
    processor_ = std::make_unique<TQORLocalSQLProcessor>(*Database()->Handle(), requestLive_);
    processor_->Parse(text, EngineParams());
}

void TQORQuery::Unprepare() {
    if (!processor_) return;
    Close();
    processor_.reset();
    UseDatabase(QOR_USE_STATEMENT, false);
}

TQORSQLParams TQORQuery::EngineParams() const {
    TQORSQLParams result;
    TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
    for (int i = 0; i < params_.Count(); ++i) {
        TParam param = params_[i];
        // Only unbound parameters are filled, only from an active master, and only by a field
        // whose name matches the parameter's name.
        if (!param.Bound() && master && master->Active())
            if (TField* field = master->FindField(param.Name())) param.SetValue(field->Value());
        TQORSQLParam& target = result.AddParam();
        target.Name = param.Name();
        TQORVariant value = QORParamEngineValue(param);
        // A NULL with no type goes to the engine as an integer NULL.
        if (value.IsNull() && value.DataType() == bdtNone) value = TQORVariant(bdtInteger);
        static_cast<TQORVariant&>(target) = std::move(value);
    }
    return result;
}

void TQORQuery::Run() {
    const std::string text = SQLText();
    if (text.empty()) throw EQORException(20034);
    Prepare();
    // If the script fails, the guard still records the count the processor reached.
    TQORUndoGuard keepCount([&] { rowsAffected_ = processor_->RowsAffected(); });
    processor_->ExecuteScript(text, EngineParams());
    rowsAffected_ = processor_->RowsAffected();
}

void TQORQuery::ExecSQL() {
    // The statements replace the result an open query shows.
    Close();
    Run();
    // ExecSQL keeps no result, so the result is closed.
    processor_->CloseResult();
}

std::unique_ptr<TQORLocalCursor> TQORQuery::CreateCursor() {
    Run();
    TQORLocalCursor* cursor = processor_->ResultCursor();
    // The cursor stays owned by the processor. The dataset borrows it through SetForeignCursor,
    // and the function returns nullptr, so the dataset owns nothing.
    if (!cursor) return nullptr;
    SetReadOnly(processor_->ReadOnlyResult() || Database()->ReadOnly);
    SetForeignCursor(cursor);
    return nullptr;
}

void TQORQuery::CursorOpened() {
    if (!DefaultFields() || !processor_) return;
    const std::vector<std::string>& names = processor_->DisplayNames();
    // Labels are paired by position, up to the shorter of the two lists.
    for (std::size_t i = 0; i < Fields().size() && i < names.size(); ++i)
        Fields()[i]->SetDisplayLabel(names[i]);
}

void TQORQuery::CloseCursor() {
    TQORDataSet::CloseCursor();
    if (processor_) processor_->CloseResult();
}

void TQORQuery::Refresh() {
    // A read-only result is a work table that only a rerun can bring up to date.
    if (Active() && processor_ && processor_->ReadOnlyResult()) {
        CheckBrowseMode();
        Close();
        Open();
        return;
    }
    TQORDataSet::Refresh();
}

void TQORQuery::DisconnectDataSet() {
    Close();
    Unprepare();
}

// ---------------------------------------------------------------- the DataSource's dataset

void TQORQuery::MasterChanged() {
    TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
    // A closed query is not opened, and a master in SetKey state does not trigger a rerun.
    if (!Active() || !master || master->State() == TDataSetState::SetKey) return;
    Close();
    Open();
}

void TQORQuery::TMasterLink::ActiveChanged() {
    // Only activation triggers a rerun; deactivation does not.
    if (Active()) query_.MasterChanged();
}

void TQORQuery::TMasterLink::DataSetChanged() {
    query_.MasterChanged();
}
