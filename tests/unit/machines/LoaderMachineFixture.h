// The loader machine's test fixture: a reconciled image in a firmware file, the model over a fake port, and
// what the machine wrote, reported and notified.
#pragma once
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "machines/DownloadBlock.h"
#include "machines/McuLoaderStateMachine.h"
#include "model/Subscription.h"

#include <gtest/gtest.h>

#include "../firmware/HexText.h"
#include "MachineFixture.h"
#include "TempFolder.h"

inline constexpr uintptr_t kTimer = CMcuLoaderStateMachine::StateTimerId;
inline constexpr uint32_t kFillPollInterval = CLoadResyncState<CMcuLoaderStateMachine>::PollInterval;
inline constexpr uint32_t kBlockReplyTimeout = CLoadFirmwareState<CMcuLoaderStateMachine>::ReplyTimeout;
inline constexpr uint32_t kResetDelay = CLoadWaitResetState<CMcuLoaderStateMachine>::ResetDelay;
inline constexpr uint32_t kEchoTimeout = CLoadBeginDownloadState<CMcuLoaderStateMachine>::EchoTimeout;
inline constexpr uint32_t kBase = 0x0800;
inline constexpr uint32_t kEnd = 0x7DC0;
inline constexpr size_t kImageSize = kEnd - kBase;
inline constexpr size_t kImageBlocks = kImageSize / 64; // 471

// A full image with varied bytes whose big-endian word sum is zero thanks to the word at 0x0800.
inline std::vector<uint8_t> ReconciledImage()
{
    std::vector<uint8_t> image(kImageSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
    image[0] = image[1] = 0;
    unsigned sum = 0;
    for (size_t i = 0; i < image.size(); i += 2)
        sum += unsigned{image[i]} << 8 | image[i + 1];
    const uint16_t word = static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
    image[0] = static_cast<uint8_t>(word >> 8);
    image[1] = static_cast<uint8_t>(word);
    return image;
}

// Intel HEX text giving `image` at 0x0800 in records of 16 bytes.
inline std::string ImageHex(const std::vector<uint8_t>& image)
{
    std::string text;
    for (size_t offset = 0; offset < image.size(); offset += 16) {
        const size_t n = std::min<size_t>(16, image.size() - offset);
        text += HexData(static_cast<uint16_t>(kBase + offset),
                        std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + n));
    }
    return text + kHexEnd;
}

// A data record at 0x0800 whose checksum is one too high.
inline std::string BadChecksumRecord()
{
    std::string record = HexData(0x0800, {0x01, 0x02}); // ":020800000102F3"
    record[record.size() - 3] = '4';
    return record;
}

inline uint8_t SumOf(const std::string& bytes)
{
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u,
                                                [](unsigned s, char c) { return s + static_cast<uint8_t>(c); }));
}

// The block the module must receive for the image bytes at `address`.
inline std::string ExpectedBlock(const std::vector<uint8_t>& image, uint32_t address, uint8_t byte66, bool marker)
{
    std::string block(image.begin() + (address - kBase), image.begin() + (address - kBase) + 64);
    if (marker) {
        block[0] = static_cast<char>(0xDE);
        block[1] = static_cast<char>(0xAD);
    }
    block += static_cast<char>(address & 0xFF);
    block += static_cast<char>((address >> 8) & 0xFF);
    block += static_cast<char>(byte66);
    block += static_cast<char>(0x100 - SumOf(block));
    return block;
}

class LoaderMachineTest : public testing::Test, public MachineFixture {
protected:
    LoaderMachineTest()
    {
        model.SetLoaderMachineFactory(CreateMcuLoaderStateMachine);
        image = ReconciledImage();
        UseFile(L"qmcu0124.hex", ImageHex(image));
        observing.Advise(model.StatusReset);
        observing.Advise(model.ProgressMaximum);
        observing.Advise(model.ProgressPosition);
        observer.messages.clear();
    }

    void UseFile(const wchar_t* name, const std::string& text)
    {
        filePath = folder.WriteFile(name, text);
        model.FirmwareFile.Set(CRevisionedFileName(filePath));
    }

    // A new machine from the model's factory (so it sees the current retry limit) on an open port
    // with the module in `status`.
    void CreateMachine(FIRMWARESTATUS status = FirmwareStatusRunning)
    {
        if (model.PortOpen.Get() == 0) {
            ASSERT_TRUE(model.OpenPort(L"COM4"));
        }
        model.FirmwareStatus.Set(status);
        model.InstalledRevision.Set(123);
        machine = static_cast<CMcuLoaderStateMachine*>(model.CreateLoaderMachine());
        ASSERT_NE(machine, nullptr);
        frame.machines = {machine};
    }

    // Start, poll answered, 2 s after "D", "D" echoed: the first block is on the wire.
    void RunToFirstBlock()
    {
        ASSERT_NO_FATAL_FAILURE(CreateMachine());
        ASSERT_TRUE(machine->StartLoad(&dialog));
        Arrive(";");
        ASSERT_TRUE(timers.FireNext());
        Arrive("D");
        ASSERT_EQ(port->writes.size(), 4u);
        ASSERT_EQ(port->writes.back().size(), kDownloadBlockSize);
    }

    // Accepts blocks until block `index` is on the wire (0-based: 470 is the last image block,
    // 471 the final block).
    void SendBlocksThrough(size_t index)
    {
        for (;;) {
            const std::vector<std::string> blocks = Blocks();
            ASSERT_FALSE(blocks.empty());
            const size_t last = BlockIndex(blocks.back());
            if (last >= index)
                return;
            Arrive("A");
            ASSERT_EQ(BlockIndex(Blocks().back()), last + 1);
        }
    }

    // The block's place in the load: its address's block number, kImageBlocks for the final block.
    static size_t BlockIndex(const std::string& block)
    {
        if (static_cast<uint8_t>(block[66]) == 0x02)
            return kImageBlocks;
        const uint32_t address = static_cast<uint8_t>(block[64]) | static_cast<uint8_t>(block[65]) << 8;
        return (address - kBase) / 64;
    }

    std::vector<std::string> Blocks() const
    {
        std::vector<std::string> blocks;
        for (const auto& w : port->writes)
            if (w.size() == kDownloadBlockSize)
                blocks.push_back(w);
        return blocks;
    }
    size_t BlockCount() const { return Blocks().size(); }

    std::vector<uintptr_t> StatusResets() const
    {
        std::vector<uintptr_t> codes;
        for (const auto& m : observer.messages)
            if (m.message == WM_STATUS_RESET)
                codes.push_back(m.wParam);
        return codes;
    }

    std::vector<std::wstring> Lines() const { return dialog.Texts(WM_LOADER_LINE); }

    // What was written after the last block, each write as a string.
    std::vector<std::string> WritesSinceLastBlock() const
    {
        std::vector<std::string> after;
        for (const auto& w : port->writes) {
            if (w.size() == kDownloadBlockSize)
                after.clear();
            else
                after.push_back(w);
        }
        return after;
    }

    TempFolder folder;
    std::wstring filePath;
    std::vector<uint8_t> image;
    RecordingTarget dialog;
    RecordingTarget observer;
    CSubscription observing{&observer}; // declared after the observer: it ends first
    CMcuLoaderStateMachine* machine = nullptr;
};
