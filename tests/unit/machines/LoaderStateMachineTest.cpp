// The firmware loader machine: image checks, the conversation, the final block, verification, release.
#include "LoaderMachineFixture.h"

#include <functional>

#include "model/StatusCodes.h"
#include "platform/LastError.h"

namespace {

// A whole load at 19200 bit/s, from the first poll to the revision reply. The checks after the run
// read the fake port's record of writes, purges and speed changes, and the fake timer's record of
// intervals, so they cover the whole conversation and not just its end.
TEST_F(LoaderMachineTest, ACleanLoadSendsEveryBlockThenTheFinalOneAndReadsTheNewRevision)
{
    port->ForceSpeed(19200);
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    ASSERT_TRUE(machine->StartLoad(&dialog));
    // The maximum is the last block's index halved. The 471 image blocks and the final block have
    // indexes 0 to 471, and 471 / 2 = 235.
    EXPECT_EQ(model.ProgressMaximum.Get(), 235u);
    Arrive(";");
    // A running firmware gets this first "D" at the old speed. The change to 9600 bit/s waits for
    // the next timer.
    EXPECT_EQ(port->writes.back(), "D");
    EXPECT_TRUE(port->speedChanges.empty()) << "the speed changes only once the firmware has had 2 s";
    ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(port->speedChanges, std::vector<uint32_t>{9600});
    Arrive("xyD"); // only the last character counts
    // While the loader waits for blocks, the installed revision holds 0xFFFE, the value
    // RevisionText shows as "Loading".
    EXPECT_EQ(model.InstalledRevision.Get(), 0xFFFE);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusLoaderWaiting);
    SendBlocksThrough(kImageBlocks);
    // BlockCount counts image blocks and the final block alike, so it reads 471 + 1 once the last
    // image block has been answered.
    ASSERT_EQ(BlockCount(), kImageBlocks + 1);
    Arrive("B");
    // A "B" after the final block starts the 3 s reset wait instead of another block.
    EXPECT_TRUE(timers.IsRunning(frame, kTimer));
    ASSERT_TRUE(timers.FireNext()); // the 3 s reset
    Arrive(";");
    Arrive("V1.24;");

    ASSERT_TRUE(machine->IsComplete());
    // A single StatusReset with code 0 ends a good load. The failing cases below check the same
    // list for their own codes.
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{0});
    EXPECT_EQ(model.InstalledRevision.Get(), 124);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusRunning);
    EXPECT_EQ(model.ProgressPosition.Get(), 235u);
    EXPECT_EQ(machine->GetTotalRetries(), 0u);
    EXPECT_EQ(machine->GetHighestRetries(), 0u);
    EXPECT_EQ(machine->GetFileName(), filePath);

    // The wire: ";", "D", "D", 471 blocks, the final block, ";", "V" - every write after a purge.
    const std::vector<std::string>& w = port->writes;
    // 3 + 471 + 1 + 2 = 477 writes.
    ASSERT_EQ(w.size(), 3 + kImageBlocks + 1 + 2);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 3), (std::vector<std::string>{";", "D", "D"}));
    EXPECT_EQ(std::vector<std::string>(w.end() - 2, w.end()), (std::vector<std::string>{";", "V"}));
    // Each of the 477 writes is preceded by a purge, and the speed change adds one more, giving
    // 478.
    EXPECT_EQ(port->purges, w.size() + 1); // and once more for the change to 9600 bit/s
    const std::vector<std::string> blocks = Blocks();
    // The first block starts at kBase, and its first two bytes are checked literally as well. Each
    // later block's address is 64 bytes past the one before it.
    EXPECT_EQ(blocks.front(), ExpectedBlock(image, kBase, 0x00, true));
    EXPECT_EQ(static_cast<uint8_t>(blocks.front()[0]), 0xDE);
    EXPECT_EQ(static_cast<uint8_t>(blocks.front()[1]), 0xAD);
    for (size_t k = 1; k < kImageBlocks; ++k)
        ASSERT_EQ(blocks[k], ExpectedBlock(image, static_cast<uint32_t>(kBase + 64 * k), 0x00, false)) << k;
    // The final block repeats the base address's data with 0x02 as its last argument. Bytes 64 to
    // 66 hold the address's low byte, its next byte and that argument: 0x00, 0x08 and 0x02.
    EXPECT_EQ(blocks.back(), ExpectedBlock(image, kBase, 0x02, false));
    EXPECT_EQ(blocks.back().substr(64, 3), std::string("\x00\x08\x02", 3));
    // The checksum byte makes every block sum to zero, as the DownloadBlock cases at the end work
    // out.
    for (const auto& block : blocks)
        ASSERT_EQ(SumOf(block), 0);

    // In order: 100 for the first poll, 2000 before the speed change, 5000 after the second "D",
    // one 2000 for each of the 472 blocks, then 3000 for the reset, 100 for the poll after it and
    // 500 for the revision query.
    std::vector<uint32_t> intervals{100, 2000, 5000};
    intervals.insert(intervals.end(), kImageBlocks + 1, 2000);
    intervals.insert(intervals.end(), {3000, 100, 500});
    EXPECT_EQ(TimerIntervals(kTimer), intervals);

    // Only these two lines reach the report window. Neither trace nor per-block text goes there.
    const std::vector<std::wstring> lines{L"Sending firmware file " + filePath + L" to MT6402",
                                          L"Waiting 3 seconds for reset to complete"};
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(frame.Texts(WM_REPORT_TEXT), lines);
}

TEST_F(LoaderMachineTest, ProgressCountsTwoBlocksPerStep)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    SendBlocksThrough(4);
    size_t notifications = 0;
    for (const auto& m : observer.messages)
        notifications += m.message == WM_MODEL_PROGRESS_POSITION;
    // StartLoad's reset to 0, then one per block built: blocks 0 to 4 give 0, 0, 1, 1, 2.
    EXPECT_EQ(notifications, 1u + 5u);
    // Five blocks built, so the last one, block 4, gives 4 / 2 = 2.
    EXPECT_EQ(model.ProgressPosition.Get(), 2u);
    // Block 5 gives 5 / 2 = 2, so the position stays. Block 6 moves it to 3.
    SendBlocksThrough(5);
    EXPECT_EQ(model.ProgressPosition.Get(), 2u);
    SendBlocksThrough(6);
    EXPECT_EQ(model.ProgressPosition.Get(), 3u);
}

TEST_F(LoaderMachineTest, AModuleWhoseFirmwareDoesNotRunGetsASingleDAndKeepsItsSpeed)
{
    // In both statuses the firmware is not running, so no speed change is made and no second "D"
    // is sent. A single "D" goes out at 19200 bit/s.
    for (FIRMWARESTATUS status : {FirmwareStatusNone, FirmwareStatusLoaderWaiting}) {
        SCOPED_TRACE(status);
        // The port is shared across the loop, so its write log is cleared before each machine is
        // made.
        port->writes.clear();
        port->ForceSpeed(19200);
        ASSERT_NO_FATAL_FAILURE(CreateMachine(status));
        ASSERT_TRUE(machine->StartLoad(&dialog));
        Arrive(";");
        EXPECT_EQ(port->writes, (std::vector<std::string>{";", "D"}));
        // The same 5000 ms wait that follows the second "D" in a clean load.
        EXPECT_EQ(timers.Interval(frame, kTimer), 5000u);
        Arrive("D");
        EXPECT_EQ(BlockCount(), 1u);
        EXPECT_TRUE(port->speedChanges.empty());
        machine->Release();
        // Released mid-load: its timer stops with it, so nothing keeps waking the notify window.
        EXPECT_FALSE(timers.IsRunning(frame, kTimer));
    }
}

// The change to 9600 bit/s after the "D" is not checked: a port that refuses it leaves the speed
// as it was, the observers still hear of the speed, and the load goes on with the loader's "D".
TEST_F(LoaderMachineTest, APortThatRefusesTheSpeedChangeLeavesTheSpeedAndTheLoadGoesOn)
{
    port->ForceSpeed(19200);
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    model.PortSpeed.Advise(&observer);
    // Advising notifies once at once. Clearing the log here counts only what the load sends.
    observer.messages.clear();
    // A nonzero error makes the fake port refuse the speed change.
    port->speedError = 31;
    ASSERT_TRUE(machine->StartLoad(&dialog));
    Arrive(";");
    ASSERT_EQ(port->writes.back(), "D");
    ASSERT_TRUE(timers.FireNext()); // the firmware's 2 s
    EXPECT_TRUE(port->speedChanges.empty());
    EXPECT_EQ(port->Speed(), 19200u);
    EXPECT_EQ(model.PortSpeed.Get(), 19200u);
    size_t speedNotices = 0;
    for (const auto& m : observer.messages)
        speedNotices += m.message == WM_MODEL_PORT_SPEED;
    // The observers hear of the speed once, even though it stayed at 19200.
    EXPECT_EQ(speedNotices, 1u);
    EXPECT_EQ(port->writes, (std::vector<std::string>{";", "D", "D"}));
    // After the second "D", the machine waits for its echo with kEchoTimeout, just as after a
    // successful change.
    EXPECT_EQ(timers.Interval(frame, kTimer), kEchoTimeout);
    EXPECT_FALSE(machine->IsComplete());
    Arrive("D");
    EXPECT_EQ(BlockCount(), 1u);
}

TEST_F(LoaderMachineTest, NoDEchoTellsTheUserToRemovePowerAndForgetsTheModule)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    // A serial number set here shows that this failure clears it to SERIAL_NUMBER_NONE.
    model.SerialNumber.Set(4711);
    ASSERT_TRUE(machine->StartLoad(&dialog));
    Arrive(";");
    // This fire is the firmware's 2 s, and the second "D" goes out.
    ASSERT_TRUE(timers.FireNext());
    Arrive("A"); // not a "D": the reply is not complete and the timer decides
    // This fire is the echo timeout, reached with no "D" seen.
    ASSERT_TRUE(timers.FireNext());

    ASSERT_TRUE(machine->IsComplete());
    EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{MSG_NO_D_ECHO});
    EXPECT_EQ(Lines(), std::vector<std::wstring>{
                           L"MT6402 Bootstrap Loader did not echo \"D\"\r\nRemove power and retry firmware load"});
    EXPECT_EQ(model.InstalledRevision.Get(), 0);
    EXPECT_EQ(model.SerialNumber.Get(), SERIAL_NUMBER_NONE);
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
    // The failure comes before any block is built.
    EXPECT_EQ(BlockCount(), 0u);
}

TEST_F(LoaderMachineTest, NoAnswerToThePollBeforeOrAfterTheResetOrToTheRevisionQueryEndsTheLoad)
{
    // silentStage picks where the module stops answering. silentWrites counts every command sent
    // at that stage, including the one sent before the log is cleared.
    struct Case {
        const char* name;
        int silentStage; // 0 first poll, 1 poll after the reset, 2 revision query
        uint32_t code;
        size_t silentWrites;
        const char* command;
    };
    // Both poll stages give up after 5 ";" and share MSG_NO_RESPONSE_AFTER_RESET. The revision
    // stage gives up after 10 "V".
    const Case cases[] = {
        {"before", 0, MSG_NO_RESPONSE_AFTER_RESET, 5, ";"},
        {"after reset", 1, MSG_NO_RESPONSE_AFTER_RESET, 5, ";"},
        {"revision", 2, MSG_NO_REVISION_RESPONSE, 10, "V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer.messages.clear();
        port->writes.clear();
        ASSERT_NO_FATAL_FAILURE(CreateMachine());
        ASSERT_TRUE(machine->StartLoad(&dialog));
        // Stages 1 and 2 run a full load. Stage 2 also answers the poll after the reset, so its
        // silence meets the revision query.
        if (c.silentStage > 0) {
            Arrive(";");
            ASSERT_TRUE(timers.FireNext());
            Arrive("D");
            SendBlocksThrough(kImageBlocks);
            Arrive("B");
            ASSERT_TRUE(timers.FireNext());
            if (c.silentStage > 1)
                Arrive(";");
        }
        // Clearing after the stage's first command keeps only the resends that the timer fires
        // cause.
        port->writes.clear();
        port->purges = 0;
        // Each fire either resends the command or, once the count is spent, ends the load. The
        // ASSERT ends the loop if no timer is left running.
        while (!machine->IsComplete())
            ASSERT_TRUE(timers.FireNext());
        EXPECT_EQ(port->writes.size(), c.silentWrites - 1); // the first went out before the clear
        for (const auto& w : port->writes)
            EXPECT_EQ(w, c.command);
        EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{c.code});
        EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
        EXPECT_FALSE(timers.IsRunning(frame, kTimer));
        // Released before the next case creates a new machine.
        machine->Release();
    }
}

TEST_F(LoaderMachineTest, ABAlreadyInTheLastImageBlocksReplySkipsTheFinalBlock)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    // This leaves blocks 0 to 470 sent, 471 in all, with the last image block still unanswered.
    SendBlocksThrough(kImageBlocks - 1);
    ASSERT_EQ(BlockCount(), kImageBlocks);
    // A "B" ahead of the acknowledging "A", in the reply to the last image block, sends the
    // machine straight to the 3 s reset wait with no final block.
    Arrive("BA");
    EXPECT_EQ(BlockCount(), kImageBlocks);
    EXPECT_EQ(timers.Interval(frame, kTimer), 3000u);
    EXPECT_EQ(Lines().back(), L"Waiting 3 seconds for reset to complete");
    ASSERT_TRUE(timers.FireNext());
    EXPECT_EQ(port->writes.back(), ";");
}

TEST_F(LoaderMachineTest, AZeroReconciliationWordIsFilledInAndReachesTheModuleInTheFinalBlock)
{
    // Zeroing bytes 0 and 1 removes the reconciliation word. The machine must fill the same word
    // back in, so the blocks match those built from the original image.
    std::vector<uint8_t> zeroWord = image;
    zeroWord[0] = zeroWord[1] = 0;
    ASSERT_NE(image[0] | image[1], 0);
    UseFile(L"qmcu0124.hex", ImageHex(zeroWord));
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    EXPECT_EQ(Blocks().front(), ExpectedBlock(image, kBase, 0x00, true));
    SendBlocksThrough(kImageBlocks);
    // The final block carries the filled-in word too, since it repeats the data at kBase.
    EXPECT_EQ(Blocks().back(), ExpectedBlock(image, kBase, 0x02, false));
}

TEST_F(LoaderMachineTest, AnImageThatCannotBeUsedEndsTheLoadBeforeAnyByteIsSent)
{
    // All zeros apart from two big-endian words at bytes 2 to 5.
    std::vector<uint8_t> zeroSum(kImageSize, 0);
    zeroSum[2] = 0x12; // a zero word and a zero sum: 0x1234 + 0xEDCC = 0x10000
    zeroSum[3] = 0x34;
    zeroSum[4] = 0xED;
    zeroSum[5] = 0xCC;
    std::vector<uint8_t> badSum = image;
    // One flipped bit, with the word left set, breaks the image's sum.
    badSum[100] ^= 0x01;
    struct Case {
        const char* name;
        std::string text; // empty: no file
        uint32_t code;
    };
    const Case cases[] = {
        {"zero word, zero sum", ImageHex(zeroSum), MSG_RECONCILIATION_WORD_ZERO},
        {"word set, sum not zero", ImageHex(badSum), MSG_IMAGE_CHECKSUM},
        {"record checksum", BadChecksumRecord() + kHexEnd, MSG_HEX_CHECKSUM},
        {"missing file", "", ERROR_CODE_FILE_NOT_FOUND},
    };
    // One machine serves every case. A refused StartLoad leaves it complete, and the next case
    // starts it again.
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer.messages.clear();
        // A name whose file was never written.
        if (c.text.empty())
            model.FirmwareFile.Set(CRevisionedFileName(folder.Join(L"qmcu0199.hex")));
        else
            UseFile(L"qmcu0124.hex", c.text);
        // The status is set to running before each start, to show that every refusal sets it to
        // FirmwareStatusNone.
        model.FirmwareStatus.Set(FirmwareStatusRunning);
        EXPECT_FALSE(machine->StartLoad(&dialog));
        EXPECT_EQ(GetLastErrorCode(), c.code);
        EXPECT_TRUE(machine->IsComplete());
        EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{c.code});
        // A refusal comes before any write, purge or timer.
        EXPECT_TRUE(port->writes.empty());
        EXPECT_EQ(port->purges, 0u);
        EXPECT_FALSE(timers.IsRunning(frame, kTimer));
        EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusNone);
    }
    // Refused images add no line to the dialog.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(LoaderMachineTest, ABlockThatCannotBeWrittenEndsTheLoadWithTheSystemCodeAndNoAddressLine)
{
    struct Case {
        const char* name;
        // arrange sets one failure on the port just before the "D" echo that makes the machine
        // write its first block.
        void (*arrange)(FakeSerialPort&);
        uint32_t code;
    };
    const Case cases[] = {
        {"write fails", [](FakeSerialPort& p) { p.writeError = 31; }, 31},
        {"purge fails", [](FakeSerialPort& p) { p.purgeError = 1117; }, 1117},
        {"short write", [](FakeSerialPort& p) { p.writeLimit = 10; }, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's failure is undone first, since the port is shared.
        port->writeError = 0;
        port->purgeError = 0;
        port->writeLimit = UINT32_MAX;
        observer.messages.clear();
        dialog.messages.clear();
        ASSERT_NO_FATAL_FAILURE(CreateMachine());
        ASSERT_TRUE(machine->StartLoad(&dialog));
        Arrive(";");
        ASSERT_TRUE(timers.FireNext());
        c.arrange(*port);
        port->Deliver("D");
        frame.Send(WM_COMM_EVENT, 1, 0);
        ASSERT_TRUE(machine->IsComplete());
        EXPECT_EQ(StatusResets(), std::vector<uintptr_t>{c.code});
        // Only the opening line appears. A failed block write adds no line naming the block's
        // address.
        EXPECT_EQ(Lines(), std::vector<std::wstring>{L"Sending firmware file " + filePath + L" to MT6402"});
        EXPECT_FALSE(timers.IsRunning(frame, kTimer));
        machine->Release();
    }
}

TEST_F(LoaderMachineTest, ASecondStartWhileLoadingChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    // A second target, which must receive nothing.
    RecordingTarget other;
    const auto writes = port->writes;
    EXPECT_FALSE(machine->StartLoad(&other));
    EXPECT_EQ(port->writes, writes);
    EXPECT_FALSE(machine->IsComplete());
    EXPECT_TRUE(StatusResets().empty());
    // The load goes on as before. The acknowledgement builds block 1, making two blocks in all.
    Arrive("A");
    EXPECT_EQ(BlockCount(), 2u);
    EXPECT_TRUE(other.messages.empty());
}

TEST_F(LoaderMachineTest, VerifyComparesTheFileNamesRevisionWithTheModules)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    ASSERT_TRUE(machine->StartLoad(&dialog));
    dialog.messages.clear();
    // The file name's revision and the module's 124 both read as 01.24.
    const std::wstring matched = L"Loaded MT6402 firmware revision " + filePath + L"\r\nMT6402 responded with revision 01.24";

    model.InstalledRevision.Set(124);
    // Verify(true) writes the comparison line even on a match. Verify(false) writes only the short
    // success line.
    EXPECT_EQ(machine->Verify(true), 0u);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{matched});

    dialog.messages.clear();
    EXPECT_EQ(machine->Verify(false), 0u);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"MT6402 verification succeeded"});

    // On a mismatch, both modes write the comparison and a second line, and that second line also
    // goes to the report window.
    for (bool always : {false, true}) {
        dialog.messages.clear();
        model.InstalledRevision.Set(123);
        EXPECT_EQ(machine->Verify(always), MSG_REVISION_MISMATCH);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], L"Loaded MT6402 firmware revision " + filePath + L"\r\nMT6402 responded with revision 01.23");
        EXPECT_NE(lines[1].find(L"MT6402"), std::wstring::npos);
        EXPECT_EQ(frame.Texts(WM_REPORT_TEXT).back(), lines[1]);
    }
}

TEST_F(LoaderMachineTest, TraceLinesShowEveryBlockInHexAndReachOnlyTheDialog)
{
    // Trace is set before the run, so every send is logged from the first poll on.
    model.Trace.Set(1);
    ASSERT_NO_FATAL_FAILURE(RunToFirstBlock());
    const std::string block = port->writes.back();
    std::wstring hex;
    // Each byte becomes two upper-case hex digits, high nibble first, so 68 bytes give 136 digits.
    for (char c : block) {
        static const wchar_t digits[] = L"0123456789ABCDEF";
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    ASSERT_EQ(hex.size(), 136u);
    EXPECT_EQ(hex.substr(0, 4), L"DEAD");
    const std::wstring traced = L"LoadFirmwareInitialState Send 68 bytes 0x" + hex;
    const std::vector<std::wstring> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), traced), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"DetermineSpeedState Send \";\""), lines.end());
    // Trace lines go only to the dialog. The frame sees only the opening line.
    const std::vector<std::wstring> shown = frame.Texts(WM_REPORT_TEXT);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Sending firmware file " + filePath + L" to MT6402"});
}

TEST_F(LoaderMachineTest, ReleaseDropsTheModelsReference)
{
    ASSERT_NO_FATAL_FAILURE(CreateMachine());
    // Creating the machine registers it with the model, and Release clears that registration.
    ASSERT_EQ(model.LoaderMachine(), machine);
    EXPECT_EQ(machine->GetDeviceName(), L"MT6402");
    machine->Release();
    EXPECT_EQ(model.LoaderMachine(), nullptr);
}

// The loader dialog ends, and releases its machine, when StatusReset arrives: the machine is then
// inside its own final state, called from StartLoad, a reply or a timer. (Under AddressSanitizer a
// machine destroyed under its own feet shows as a use after free.)
TEST_F(LoaderMachineTest, ReleasedFromItsOwnStatusResetTheMachineGoesOnceItsCallReturns)
{
    // The dialog's part: release on the end of the load, as its window hides.
    struct ReleasingObserver : RecordingTarget {
        ILoaderStateMachine* machine = nullptr;
        CModelBase* model = nullptr;
        bool stillOwnedDuringRelease = false;
        // Releases the machine on the first WM_STATUS_RESET, then notes whether the model still
        // holds it. True means the machine outlives the Release made inside its own call.
        intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam) override
        {
            RecordingTarget::Send(message, wParam, lParam);
            if (message == WM_STATUS_RESET && machine) {
                machine->Release();
                stillOwnedDuringRelease = model->LoaderMachine() != nullptr;
                // Nulling the pointer turns later StatusReset notices into no-ops and tells the
                // checks below that the end arrived.
                machine = nullptr;
            }
            return 0;
        }
    };
    struct Case {
        const char* name;
        uint32_t code;
        std::function<void()> finish; // the events that end the load
    };
    const Case cases[] = {
        {"refused image, inside StartLoad", MSG_HEX_CHECKSUM, [this] {
             UseFile(L"qmcu0124.hex", BadChecksumRecord() + kHexEnd);
             EXPECT_FALSE(machine->StartLoad(&dialog));
         }},
        {"silent module, inside a timer", MSG_NO_RESPONSE_AFTER_RESET, [this] {
             ASSERT_TRUE(machine->StartLoad(&dialog));
             // Five fires spend the five polls, and the fifth ends the load.
             for (int i = 0; i < 5; ++i)
                 ASSERT_TRUE(timers.FireNext());
         }},
        {"tenth rejection, inside a reply", MSG_RETRY_LIMIT, [this] {
             ASSERT_TRUE(machine->StartLoad(&dialog));
             Arrive(";");
             ASSERT_TRUE(timers.FireNext());
             Arrive("D");
             for (int i = 0; i < 6; ++i) // the sixth resynchronises
                 Arrive("N");
             Arrive("N"); // the module is back at a block boundary
             // Rejections seven to ten. The tenth ends the load with MSG_RETRY_LIMIT while its
             // reply is being handled.
             for (int i = 7; i <= 10; ++i)
                 Arrive("N");
         }},
        {"complete load, inside the revision reply", STATUS_OK, [this] {
             ASSERT_TRUE(machine->StartLoad(&dialog));
             Arrive(";");
             ASSERT_TRUE(timers.FireNext());
             Arrive("D");
             SendBlocksThrough(kImageBlocks);
             Arrive("B");
             ASSERT_TRUE(timers.FireNext());
             Arrive(";");
             Arrive("V1.24;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the good image, since the first case replaces it with a bad one.
        UseFile(L"qmcu0124.hex", ImageHex(image));
        ASSERT_NO_FATAL_FAILURE(CreateMachine());
        ReleasingObserver dialogWindow;
        dialogWindow.model = &model;
        CSubscription subscription(&dialogWindow);
        subscription.Advise(model.StatusReset); // its first notification is not the end
        dialogWindow.messages.clear();
        // The machine is set only after Advise's first notice is cleared, so that notice cannot
        // release it.
        dialogWindow.machine = machine;
        c.finish();
        // Unsubscribed before dialogWindow leaves scope.
        subscription.Reset();
        ASSERT_EQ(dialogWindow.machine, nullptr) << "the load did not end";
        EXPECT_TRUE(dialogWindow.stillOwnedDuringRelease) << "destroyed while its own call ran";
        EXPECT_EQ(model.LoaderMachine(), nullptr);
        // Exactly one StatusReset reaches the dialog, carrying the case's code, which is STATUS_OK
        // for the complete load.
        ASSERT_EQ(dialogWindow.messages.size(), 1u);
        EXPECT_EQ(dialogWindow.messages[0].wParam, c.code);
        EXPECT_FALSE(timers.IsRunning(frame, kTimer));
        // The machine is gone, so both pointers to it are dropped before the next case.
        machine = nullptr;
        frame.machines.clear();
    }
}

// A model whose device is not the kind the program loads.
class CForeignDeviceModel : public CModel {
public:
    using CModel::CModel;
    // Answering false makes every device foreign.
    bool IsExpectedDevice() override { return false; }
};

TEST(LoaderMachine, AnUnexpectedDeviceEndsTheLoadAndKeepsTheFirmwareStatus)
{
    // Built without the fixture: the model gets its own timers, frame, port and settings in
    // memory.
    FakeTimerHost timers;
    RoutingTarget frame;
    // The model owns the port through the unique_ptr. The raw pointer is kept only to read its
    // record.
    auto* port = new FakeSerialPort;
    CForeignDeviceModel model(timers, std::unique_ptr<ISerialPort>(port), std::make_unique<MemorySettingsStore>());
    model.SetNotifyWindow(&frame);
    model.SetLoaderMachineFactory(CreateMcuLoaderStateMachine);
    TempFolder folder;
    model.FirmwareFile.Set(CRevisionedFileName(folder.WriteFile(L"qmcu0124.hex", ImageHex(ReconciledImage()))));
    ASSERT_TRUE(model.OpenPort(L"COM4"));
    model.FirmwareStatus.Set(FirmwareStatusRunning);
    RecordingTarget observer;
    model.StatusReset.Advise(&observer);
    observer.messages.clear();

    ILoaderStateMachine* machine = model.CreateLoaderMachine();
    ASSERT_NE(machine, nullptr);
    frame.machines = {machine};
    // A null target is accepted, and the load starts.
    ASSERT_TRUE(machine->StartLoad(nullptr));
    // The poll's answer is enough for the device check, which ends the load before any "D" is
    // sent.
    port->Deliver(";");
    frame.Send(WM_COMM_EVENT, 1, 0);

    EXPECT_TRUE(machine->IsComplete());
    EXPECT_EQ(port->writes, std::vector<std::string>{";"});
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_EQ(observer.messages[0].wParam, MSG_UNEXPECTED_DEVICE);
    // Unlike the failures above, a foreign device keeps its running status.
    EXPECT_EQ(model.FirmwareStatus.Get(), FirmwareStatusRunning);
}

TEST(DownloadBlock, TheChecksumMakesTheBlockSumToZero)
{
    // 67 bytes: data, address and flag. The checksum is 0x100 minus the low byte of their sum, so
    // 0x37 gives 0xC9.
    std::vector<uint8_t> bytes(67, 0);
    bytes[0] = 0x30;
    bytes[66] = 0x07;
    EXPECT_EQ(BlockChecksum(bytes.data(), bytes.size()), 0xC9); // the bytes add up to 0x37
    bytes.assign(67, 0xFF);                                      // 67 * 0xFF = 0x42BD
    // 0x42BD has the low byte 0xBD, and 0x100 - 0xBD = 0x43.
    EXPECT_EQ(BlockChecksum(bytes.data(), bytes.size()), 0x43);
    bytes.assign(67, 0);
    // A zero sum gives 0x00, not 0x100.
    EXPECT_EQ(BlockChecksum(bytes.data(), bytes.size()), 0x00);
}

TEST(DownloadBlock, AShortTailIsPaddedWithFF)
{
    DownloadBlock block{};
    const uint8_t data[3] = {1, 2, 3};
    FillDownloadBlock(block, data, 3, 0x12345, 0x00);
    // The three data bytes fill from byte 0, and bytes 3 to 63 are padded with 0xFF.
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[3], 0xFF);
    EXPECT_EQ(block[63], 0xFF);
    // The address is stored low byte first, 0x45 then 0x23. Byte 66 holds the last argument, 0x00.
    EXPECT_EQ(block[64], 0x45);
    EXPECT_EQ(block[65], 0x23);
    EXPECT_EQ(block[66], 0x00);
    // The whole block, checksum included, sums to zero modulo 256.
    unsigned sum = 0;
    for (uint8_t b : block)
        sum += b;
    EXPECT_EQ(sum & 0xFF, 0u);
}
} // namespace
