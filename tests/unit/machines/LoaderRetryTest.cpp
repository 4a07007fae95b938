// The firmware loader machine when blocks fail: retries, resynchronisation with fill bytes, recovery loads,
// replies split across serial events.
#include "LoaderMachineFixture.h"

#include <functional>

#include "model/Format.h"
#include "model/StatusCodes.h"

namespace {

TEST_F(LoaderMachineTest, TheSixthRejectionResynchronisesAndTheTenthFails)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    const std::string first = port->writes.back();
    for (int i = 0; i < 5; ++i) {
        Arrive("N");
        ASSERT_EQ(port->writes.back(), first) << "rejection " << i + 1 << " resends the block";
    }
    Arrive("N"); // the sixth
    EXPECT_EQ(port->writes.back(), ";");
    EXPECT_EQ(timers.Interval(frame, kTimer), 100u);
    Arrive("N"); // the module is back at a block boundary
    EXPECT_EQ(port->writes.back(), first);
    EXPECT_EQ(timers.Interval(frame, kTimer), 2000u);
    for (int i = 7; i <= 9; ++i) {
        Arrive("N");
        ASSERT_EQ(port->writes.back(), first) << "rejection " << i;
    }
    const size_t writes = port->writes.size();
    Arrive("N"); // the tenth
    EXPECT_EQ(port->writes.size(), writes);
    ASSERT_TRUE(machine->IsComplete());
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{MSG_RETRY_LIMIT});
    EXPECT_EQ(Lines().back(), L"Send MT6402 firmware failed at load address 0x0840");
    EXPECT_EQ(machine->GetTotalRetries(), 10u);
    EXPECT_EQ(machine->GetHighestRetries(), 10u);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
}

TEST_F(LoaderMachineTest, EachTimeOutWithinTheRetryLimitResynchronisesAndTheNextOneFails)
{
    for (uint32_t limit : {5u, 10u, 25u}) {
        SCOPED_TRACE(limit);
        observer.messages.clear();
        dialog.messages.clear();
        model.FirmwareLoadRetryLimit.Set(limit);
        port->writes.clear();
        ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
        const std::string first = port->writes.back();
        for (uint32_t i = 1; i <= limit; ++i) {
            ASSERT_TRUE(timers.FireNext()); // 2 s without an answer
            ASSERT_EQ(port->writes.back(), ";") << "time-out " << i;
            Arrive("N");
            ASSERT_EQ(port->writes.back(), first) << "time-out " << i;
        }
        ASSERT_TRUE(timers.FireNext());
        ASSERT_TRUE(machine->IsComplete());
        EXPECT_EQ(port->writes.back(), first);
        EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{MSG_NO_RESPONSE_TO_PACKET});
        EXPECT_EQ(Lines().back(), L"Send MT6402 firmware failed at load address 0x0840");
        EXPECT_EQ(machine->GetTotalRetries(), limit + 1);
        machine->Release();
    }
}

TEST_F(LoaderMachineTest, SixtyEightSilentFillPollsFailWithoutTheAddressLine)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    ASSERT_TRUE(timers.FireNext()); // the block's time-out starts the resynchronisation
    while (!machine->IsComplete())
        ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(WritesSinceLastBlock(), std::vector<std::string>(68, ";"));
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{MSG_NO_RESYNC_RESPONSE});
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"Sending firmware file " + filePath + L" to MT6402"});
    // The time-out of the block that failed still counts.
    EXPECT_EQ(machine->GetTotalRetries(), 1u);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
}

TEST_F(LoaderMachineTest, ARecoveryLoadFillsUntilTheLoaderRejectsThenSendsTheWholeImageFromTheFirstBlock)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine(FirmwareStatusNone));
    model.InstalledRevision.Set(0);
    ASSERT_TRUE(machine->StartRecoveryLoad(&dialog));
    EXPECT_EQ(machine->GetStage(), LoadStage::EnteringLoader);
    // Fill bytes 100 ms apart; a ";" reply is no answer here, only the "N".
    ASSERT_TRUE(timers.FireNext());
    Arrive(";");
    ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(port->writes, std::vector<std::string>(3, ";"));
    EXPECT_EQ(TimerIntervals(kTimer), std::vector<uint32_t>(3, 100u));
    EXPECT_EQ(BlockCount(), 0u);
    Arrive("N");

    // No "D": the loader waits already, and gets the block at 0x0800 with its marker first.
    const std::vector<std::string> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], ExpectedBlock(image, kBase, 0x00, true));
    EXPECT_EQ(machine->GetStage(), LoadStage::Downloading);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusLoaderWaiting);
    EXPECT_EQ(model.InstalledRevision.Get(), CMcuLoaderStateMachine::LoadingRevision);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"Sending firmware file " + filePath + L" to MT6402"});

    ASSERT_NO_FATAL_FAILURE(SendBlocksThrough(kImageBlocks));
    EXPECT_EQ(BlockCount(), kImageBlocks + 1);
    Arrive("B");
    EXPECT_EQ(machine->GetStage(), LoadStage::Restarting);
    ASSERT_TRUE(timers.FireNext()); // the reset
    Arrive(";");
    Arrive("V1.24;");
    ASSERT_TRUE(machine->IsComplete());
    EXPECT_EQ(machine->GetStage(), LoadStage::NotStarted);
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{0});
    EXPECT_EQ(machine->Verify(false), 0u);
    // The fill bytes are not retries of a block.
    EXPECT_EQ(machine->GetTotalRetries(), 0u);
}

TEST_F(LoaderMachineTest, ARecoveryLoadThatGetsNoNAfterSixtyEightFillBytesSendsNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine(FirmwareStatusNone));
    model.InstalledRevision.Set(0);
    ASSERT_TRUE(machine->StartRecoveryLoad(&dialog));
    while (!machine->IsComplete())
        ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(port->writes, std::vector<std::string>(68, ";"));
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{MSG_NO_RESYNC_RESPONSE});
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
    EXPECT_EQ(model.InstalledRevision.Get(), 0);
}

TEST_F(LoaderMachineTest, TheStageFollowsAnOrdinaryLoad)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    ASSERT_TRUE(machine->StartLoad(&dialog));
    EXPECT_EQ(machine->GetStage(), LoadStage::NotStarted); // polling: nothing has changed the module
    Arrive(";");
    EXPECT_EQ(machine->GetStage(), LoadStage::EnteringLoader); // "D" is out
    ASSERT_TRUE(timers.FireNext());
    Arrive("D");
    EXPECT_EQ(machine->GetStage(), LoadStage::Downloading);
    ASSERT_TRUE(timers.FireNext()); // a lost answer: the resynchronisation is part of the download
    EXPECT_EQ(machine->GetStage(), LoadStage::Downloading);
}

TEST_F(LoaderMachineTest, ASuccessAfterRetriesIsReportedWithItsAddressAndTheFillBytes)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    // Block 0x0800: two rejections, then accepted.
    Arrive("N");
    Arrive("N");
    Arrive("A");
    // Block 0x0840: a time-out, three fill bytes until the "N", then accepted.
    ASSERT_TRUE(timers.FireNext());
    ASSERT_TRUE(timers.FireNext());
    ASSERT_TRUE(timers.FireNext());
    Arrive("N");
    Arrive("A");
    // Block 0x0880 at the first try: no line.
    Arrive("A");
    // The final block: one rejection.
    SendBlocksThrough(kImageBlocks);
    Arrive("N");
    Arrive("B");

    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], L"Retry 2 successful at address 0x0840");
    EXPECT_EQ(lines[2], L"Retry 1 successful at address 0x0880, 3 fill bytes");
    EXPECT_EQ(lines[3], L"Retry 1 successful at address 0x7DC0");
    EXPECT_EQ(lines[4], L"Waiting 3 seconds for reset to complete");
    EXPECT_EQ(machine->GetTotalRetries(), 4u);
    EXPECT_EQ(machine->GetHighestRetries(), 2u);
}

// Rejections and time-outs of one block add to a single retry counter: mixed, they reach the
// resynchronisation after the fifth retry and the failure sooner than either kind alone would.
TEST_F(LoaderMachineTest, RejectionsAndTimeOutsOfOneBlockShareOneRetryCounter)
{
    // 'N' a rejection answered by the same block; 'R' a rejection answered by fill polls; 'T' a
    // time-out answered by fill polls (the module's "N" ends them); the last step ends the load.
    struct Case {
        uint32_t limit;
        const char* steps;
        char last;
        uint32_t failure;
        uint32_t retries;
    };
    const Case cases[] = {
        // Three rejections and two time-outs: the next rejection is the sixth retry and
        // resynchronises; the tenth retry, a rejection, exhausts the limit.
        {10, "NNNTTRNNN", 'N', MSG_RETRY_LIMIT, 10},
        // Four rejections count against the time-out limit of 5: the second time-out fails.
        {5, "NNNNT", 'T', MSG_NO_RESPONSE_TO_PACKET, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        observer.messages.clear();
        dialog.messages.clear();
        port->writes.clear();
        model.FirmwareLoadRetryLimit.Set(c.limit);
        ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
        const std::string first = port->writes.back();
        for (const char* step = c.steps; *step; ++step) {
            SCOPED_TRACE(step - c.steps);
            if (*step == 'T') {
                ASSERT_TRUE(timers.FireNext());
            } else {
                Arrive("N");
            }
            if (*step != 'N') {
                ASSERT_EQ(port->writes.back(), ";");
                EXPECT_EQ(timers.Interval(frame, kTimer), kFillPollInterval);
                Arrive("N");
            }
            ASSERT_EQ(port->writes.back(), first);
            ASSERT_FALSE(machine->IsComplete());
        }
        const size_t writes = port->writes.size();
        if (c.last == 'T') {
            ASSERT_TRUE(timers.FireNext());
        } else {
            Arrive("N");
        }
        ASSERT_TRUE(machine->IsComplete());
        EXPECT_EQ(port->writes.size(), writes);
        EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{c.failure});
        EXPECT_EQ(Lines().back(), L"Send MT6402 firmware failed at load address 0x0840");
        EXPECT_EQ(machine->GetTotalRetries(), c.retries);
        EXPECT_EQ(machine->GetHighestRetries(), c.retries);
        machine->Release();
    }
}

// The final block has its own resynchronisation: it goes back to the final block (real bytes at
// 0x0800, byte 66 = 0x02), not to an image block, and the load goes on to the reset wait.
TEST_F(LoaderMachineTest, TheFinalBlockResynchronisesAndIsSentAgainUntilTheModuleAnswersB)
{
    const std::string finalBlock = ExpectedBlock(image, kBase, 0x02, false);
    struct Case {
        const char* name;
        std::function<void()> startResync; // with the final block on the wire
        uint32_t retries;
    };
    const Case cases[] = {
        {"after a time-out", [this] { ASSERT_TRUE(timers.FireNext()); }, 1},
        {"after the sixth rejection",
         [this, &finalBlock] {
             for (int i = 0; i < 5; ++i) {
                 Arrive("N");
                 ASSERT_EQ(port->writes.back(), finalBlock);
             }
             Arrive("N");
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.messages.clear();
        observer.messages.clear();
        port->writes.clear();
        ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
        SendBlocksThrough(kImageBlocks);
        ASSERT_EQ(Blocks().back(), finalBlock);
        ASSERT_NO_FATAL_FAILURE(c.startResync());
        ASSERT_EQ(port->writes.back(), ";");
        ASSERT_TRUE(timers.FireNext()); // a second fill byte
        ASSERT_TRUE(timers.FireNext()); // a third
        EXPECT_EQ(WritesSinceLastBlock(), std::vector<std::string>(3, ";"));
        Arrive("B"); // only "N" ends the fill polls
        EXPECT_EQ(port->writes.back(), ";");
        Arrive("N");
        EXPECT_EQ(port->writes.back(), finalBlock);
        EXPECT_EQ(BlockCount(), kImageBlocks + 1 + (c.retries - 1) + 1);
        EXPECT_EQ(timers.Interval(frame, kTimer), kBlockReplyTimeout);
        Arrive("B");
        EXPECT_EQ(timers.Interval(frame, kTimer), kResetDelay);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], Format(L"Retry %u successful at address 0x7DC0, 3 fill bytes", c.retries));
        EXPECT_EQ(lines.back(), L"Waiting 3 seconds for reset to complete");
        EXPECT_EQ(machine->GetTotalRetries(), c.retries);
        machine->Release();
    }
}

// An "A" that comes late, once the fill polls have begun, does not count: the polls go on until
// the "N" and the same block is sent again (the module takes it again at the same address).
TEST_F(LoaderMachineTest, ALateAcknowledgementDuringFillPollsIsIgnoredAndTheBlockIsSentAgain)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    const std::string first = port->writes.back();
    ASSERT_TRUE(timers.FireNext()); // the time-out
    ASSERT_EQ(port->writes.back(), ";");
    Arrive("A");
    EXPECT_EQ(port->writes.back(), ";");
    EXPECT_EQ(BlockCount(), 1u);
    EXPECT_TRUE(timers.IsRunning(frame, kTimer));
    ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(WritesSinceLastBlock(), std::vector<std::string>(2, ";"));
    Arrive("N");
    EXPECT_EQ(Blocks(), std::vector<std::string>(2, first));
    Arrive("A");
    EXPECT_EQ(Blocks().back(), ExpectedBlock(image, kBase + 64, 0x00, false));
    EXPECT_EQ(Lines().back(), L"Retry 1 successful at address 0x0840, 2 fill bytes");
}

// A block may need two resynchronisations: the second counts its fill bytes afresh, the retry
// count goes on, and the success line reports the retries and the last resynchronisation's bytes.
TEST_F(LoaderMachineTest, ASecondResynchronisationOfOneBlockCountsItsOwnFillBytes)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    const std::string first = port->writes.back();
    for (int resync : {1, 2}) {
        SCOPED_TRACE(resync);
        ASSERT_TRUE(timers.FireNext()); // the block's time-out
        const int fills = resync == 1 ? 4 : 2;
        for (int i = 1; i < fills; ++i)
            ASSERT_TRUE(timers.FireNext());
        EXPECT_EQ(WritesSinceLastBlock(), std::vector<std::string>(fills, ";"));
        Arrive("N");
        ASSERT_EQ(port->writes.back(), first);
    }
    Arrive("A");
    EXPECT_EQ(Lines().back(), L"Retry 2 successful at address 0x0840, 2 fill bytes");
    EXPECT_EQ(machine->GetTotalRetries(), 2u);
    EXPECT_EQ(machine->GetHighestRetries(), 2u);
    // The next block starts clean: an answer at the first try adds no line.
    const size_t lines = Lines().size();
    Arrive("A");
    EXPECT_EQ(Lines().size(), lines);
}

// Replies come in pieces, one serial event each, and the port may hand out fewer bytes than are
// waiting: a reply is judged only once its terminator has come.
TEST_F(LoaderMachineTest, RepliesSplitAcrossSerialEventsAreJudgedOnceComplete)
{
    port->readLimit = 1;
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    ASSERT_TRUE(machine->StartLoad(&dialog));
    // Each reply's pieces; all but the last leave the machine where it is.
    auto arriveInPieces = [this](std::initializer_list<const char*> pieces) {
        const size_t writes = port->writes.size();
        const std::vector<uint32_t> intervals = TimerIntervals(kTimer);
        size_t left = pieces.size();
        for (const char* piece : pieces) {
            Arrive(piece);
            if (--left == 0)
                break;
            ASSERT_EQ(port->writes.size(), writes) << "after \"" << piece << "\"";
            ASSERT_EQ(TimerIntervals(kTimer), intervals) << "after \"" << piece << "\"";
            ASSERT_EQ(port->Pending(), "") << "every byte of an event is read";
        }
    };
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({"V1", ".2", "3;"})); // the poll's reply
    EXPECT_EQ(port->writes.back(), "D");
    ASSERT_TRUE(timers.FireNext());
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({"\r\n", "x", "D"})); // the loader's echo
    ASSERT_EQ(BlockCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({"?", "A"})); // a stray byte, then the acknowledgement
    ASSERT_EQ(BlockCount(), 2u);
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({"?", "N"})); // a rejection in pieces resends the block
    ASSERT_EQ(Blocks().back(), Blocks()[1]);
    SendBlocksThrough(kImageBlocks);
    Arrive("B");
    ASSERT_TRUE(timers.FireNext());
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({";"}));
    ASSERT_NO_FATAL_FAILURE(arriveInPieces({"V", "1.", "2", "4;"})); // the revision
    ASSERT_TRUE(machine->IsComplete());
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{0});
    EXPECT_EQ(model.InstalledRevision.Get(), 124);
    EXPECT_EQ(machine->GetTotalRetries(), 1u);
}

TEST_F(LoaderMachineTest, AReplyHoldingBothTheAcknowledgementAndNCountsAsAcknowledged)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    // On the wire a reply ends at its first "A" or "N"; narrowing the terminators lets "N" and
    // "A" arrive in one reply.
    machine->SetTerminators(L"A");
    Arrive("NA");
    EXPECT_EQ(BlockCount(), 2u);
    EXPECT_EQ(Blocks().back(), ExpectedBlock(image, kBase + 64, 0x00, false));
    EXPECT_EQ(machine->GetTotalRetries(), 0u);
}
} // namespace
