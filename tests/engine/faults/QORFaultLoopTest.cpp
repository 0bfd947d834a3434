// Failure at every point in turn: a fixed piece of work on a database file (create a table,
// insert records with BLOBs and memos, update, delete, commit, reopen) runs again and again, each
// time with one allocation, or one read, write, sync or lock call, failing. Every run must either
// finish or stop with an engine error; afterwards the engine holds no memory, the file opens and
// reads whole, and the checker finds it clean. The sanitizer build's leak checker sees anything
// else the failed runs left behind when the program ends.
//
// QOR_FAULT_STEPS bounds the number of failure points tried per loop (default 1000, spread evenly
// over the whole work; the work makes fewer calls than that of each kind, so by default every
// point is tried); QOR_FAULT_STRIDE sets the distance between points instead. QOR_FAULT_VERBOSE=1
// prints why each run stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/core/QORException.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/support/QORTestProcess.h"
#include "tools/qor/QORDatabaseChecker.h"
#include "tests/support/QORFilmTestSchema.h"

namespace {

std::string Bytes(std::size_t n, int seed) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed) * 13 + i / 97) % 26);
    return s;
}

void SetBlob(TQORLocalCursor& c, std::int32_t fieldNo, const std::string& value) {
    const TQORBLOBHeader header{0, std::int64_t(value.size()), std::int64_t(value.size())};
    c.TableData()->SetBLOBData(c, fieldNo, reinterpret_cast<const std::uint8_t*>(value.data()), header,
                               c.RecordBuffer.get());
}

// A failed record change is reported by the cursor's code; the work stops there as it would at an
// exception.
struct TStopped {};

void Check(int code) {
    if (code != 0) throw TStopped{};
}

void Insert(TQORLocalCursor& c, int i) {
    c.InitRecordBuffer(c.RecordBuffer.get(), true);
    const std::string title = "Film " + std::to_string(i);
    SetFieldData(0, c.FieldDefs, title.c_str(), c.RecordBuffer.get());
    // Every third poster needs pages of its own; the others share pages.
    SetBlob(c, kFilmPoster, Bytes(i % 3 == 0 ? 9000 : 400, i));
    SetBlob(c, kFilmNotes, Bytes(200 + 50 * i, i + 1));
    Check(c.Post(true));
}

// The work. Everything it opens is closed again when it stops, whichever way.
void Work(const std::string& path) {
    TQORLocalSession session;
    session.DatabaseName = "videos";
    session.DatabaseFileName = path;
    session.SetConnected(true);
    {
        TQORLocalCursor creator(session, "Films");
        creator.CreateTable(FilmFields(), FilmIndexes(), {});
    }
    {
        TQORLocalCursor c(session, "Films");
        c.OpenTable(nullptr, nullptr, nullptr);
        for (int i = 0; i < 6; ++i)
            Insert(c, i);
        session.StartTransaction();
        c.First();
        if (c.GetRecord(grmNext) != grrFound) throw TStopped{};
        Check(c.BeginEdit());
        SetFieldData(0, c.FieldDefs, "Changed", c.RecordBuffer.get());
        SetBlob(c, kFilmNotes, Bytes(3000, 99));
        Check(c.Post(false));
        if (c.GetRecord(grmNext) != grrFound) throw TStopped{};
        Check(c.Delete());
        Insert(c, 6);
        session.Commit(true); // with a sync of the file
    }
    session.SetConnected(false);
    session.SetConnected(true);
    TQORLocalCursor c(session, "Films");
    c.OpenTable(nullptr, nullptr, nullptr);
    std::int64_t walked = 0;
    for (c.First(); c.GetRecord(grmNext) == grrFound; ++walked) {
        TQORBuffer data;
        TQORBLOBHeader header;
        c.TableData()->GetBLOBData(c, kFilmNotes, data, header, c.RecordBuffer.get());
    }
    if (walked != c.GetRecordCount()) throw std::logic_error("the walk and the count differ");
}

// Runs the work with a fault planned; false when it stopped early.
bool RunsThrough(const std::string& path) {
    try {
        Work(path);
        return true;
    } catch (const EQORException& e) {
        if (std::getenv("QOR_FAULT_VERBOSE")) std::printf("stopped: %s\n", e.what());
    } catch (const TStopped&) {
        if (std::getenv("QOR_FAULT_VERBOSE")) std::printf("stopped by a cursor code\n");
    }
    return false;
}

// After a failed run the file must open, read whole (a writer plays back a journal left by a
// commit cut short) and pass the checker.
std::vector<std::string> Aftermath(const std::string& path) {
    std::vector<std::string> problems;
    try {
        TQORLocalSession session;
        session.DatabaseName = "videos";
        session.DatabaseFileName = path;
        session.SetConnected(true);
        std::vector<std::string> names;
        session.GetTableNames(names);
        for (const std::string& name : names) {
            TQORLocalCursor c(session, name);
            c.OpenTable(nullptr, nullptr, nullptr);
            std::int64_t walked = 0;
            for (c.First(); c.GetRecord(grmNext) == grrFound;)
                ++walked;
            if (walked != c.GetRecordCount()) problems.push_back(name + ": the walk and the count differ");
        }
        session.SetConnected(false);
        TQORDatabaseExplorer db(path);
        for (const std::string& problem : TQORDatabaseChecker(db).Run())
            problems.push_back(problem);
    } catch (const EQORException& e) {
        problems.push_back(std::string("reopening: ") + e.what());
    }
    return problems;
}

std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoll(text) : fallback;
}

class FaultLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("faults.QOR");
        TQORLocalSession creator;
        creator.DatabaseName = "videos";
        creator.DatabaseFileName = path_;
        creator.MaxConnections = 4;
        creator.CreateDatabase();
        std::ifstream in(path_, std::ios::binary);
        image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Restore() {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(image_.data(), static_cast<std::streamsize>(image_.size()));
    }

    // Tries failure points 1, 1 + stride, ... up to the number of calls a whole run makes;
    // plan(n) plans the nth call to fail, disarm() switches faults off again. A failed file call
    // may be retried and so stop nothing; a failed allocation always stops the work (mustStop).
    template <typename Plan, typename Count, typename Disarm>
    void Loop(const char* what, bool mustStop, Plan plan, Count count, Disarm disarm) {
        Restore();
        plan(INT64_MAX);
        ASSERT_TRUE(RunsThrough(path_)) << "the work fails without a fault";
        const std::int64_t total = count();
        disarm();
        ASSERT_GT(total, 0);
        const std::int64_t steps = std::max<std::int64_t>(EnvNumber("QOR_FAULT_STEPS", 1000), 1);
        const std::int64_t stride = std::max<std::int64_t>(EnvNumber("QOR_FAULT_STRIDE", (total + steps - 1) / steps), 1);
        const std::size_t memoryBefore = TQORMemoryManager::Instance().BytesInUse();
        int failed = 0;
        for (std::int64_t n = 1; n <= total; n += stride) {
            Restore();
            plan(n);
            const bool finished = RunsThrough(path_);
            disarm();
            failed += finished ? 0 : 1;
            EXPECT_EQ(TQORMemoryManager::Instance().BytesInUse(), memoryBefore) << what << " " << n;
            const auto problems = Aftermath(path_);
            EXPECT_TRUE(problems.empty()) << what << " " << n << " of " << total << ": " << problems.front();
            if (HasFailure()) return;
        }
        if (mustStop) EXPECT_GT(failed, 0) << what << ": no failure point stopped the work";
        std::printf("%s: %lld calls, every %lld tried, %d runs stopped\n", what, static_cast<long long>(total),
                    static_cast<long long>(stride), failed);
    }

    TQORTempDir dir_;
    std::string path_;
    std::vector<char> image_;
};

TEST_F(FaultLoopTest, AnyAllocationMayFail) {
    TQORMemoryManager& memory = TQORMemoryManager::Instance();
    Loop(
        "allocation", true, [&](std::int64_t n) { memory.FailAllocation(n); },
        [&] { return memory.AllocationCount(); }, [&] { memory.FailAllocation(0); });
}

TEST_F(FaultLoopTest, AnyReadWriteSyncOrLockCallMayFail) {
    TQORFaultInjector& io = TQORFaultInjector::Instance();
    const std::pair<TQORFaultCall, const char*> kinds[] = {
        {TQORFaultCall::Read, "read"}, {TQORFaultCall::Write, "write"},
        {TQORFaultCall::Sync, "sync"}, {TQORFaultCall::Lock, "lock"}};
    for (const auto& [kind, name] : kinds) {
        Loop(
            name, false, [&](std::int64_t n) { io.FailCall(kind, n); }, [&] { return io.CallCount(); },
            [&] { io.Reset(); });
        if (HasFailure()) return;
    }
}

} // namespace
