// The module's bootstrap loader as the simulator plays it.
#include "LoaderRole.h"

#include "HexImageFile.h"

#include <algorithm>
#include <cstdio>

// Plays the bootstrap loader: the loop passes each received byte to OnByte and each wake-up to
// OnTick, and phase_ decides what a byte means. In Waiting a "D" is echoed and starts Collecting.
// Bytes then fill block_, and JudgeBlock checks each full block's checksum, flag and address,
// copies good data into image_, answers "A", "B" or "N", and applies the configured rejects,
// dropped answers and hang-up. After the final block, Resetting ignores bytes until resetMs has
// passed; then OnTick gives the firmware its new revision and switches the link to it. Enter runs
// each time the role becomes current and clears the per-download state.
CLoaderRole::CLoaderRole(const LoaderBehaviour& behaviour, CFirmwareRole& firmware, SimStats& stats, bool silent,
                         bool log)
    : behaviour_(behaviour), firmware_(firmware), stats_(stats), silent_(silent), log_(log),
      image_(kHighAddress - kLowAddress, 0xFF)
{
    block_.reserve(kBlockSize);
    stuckPending_ = behaviour_.stuckBlockBytes >= 0;
}

// Runs each time the role becomes current; the firmware's revision at this moment is the one
// RevisionAfterReset counts from.
void CLoaderRole::Enter(uint64_t /*nowMs*/)
{
    phase_ = Phase::Waiting;
    block_.clear();
    pollPending_ = false;
    ackAnswered_ = false;
    oldRevision_ = firmware_.Revision();
    if (stuckPending_) {
        // Only the start: a later entry (the firmware's "D") is an ordinary one.
        stuckPending_ = false;
        phase_ = Phase::Collecting;
        // The received bytes are zeros. Since block_ is not empty, a following ";" is a fill byte,
        // not a poll; with 10 bytes held, 58 more complete the block and JudgeBlock decides.
        block_.assign(static_cast<size_t>(behaviour_.stuckBlockBytes), 0x00);
        Log("in the middle of a download, " + std::to_string(block_.size()) + " bytes of a block received");
    }
}

unsigned CLoaderRole::RevisionAfterReset() const
{
    // Example: an old revision of 999 with no --new-revision gives 0. With wrongRevision, old 112
    // and fresh 112 gives 113, while old 112 and fresh 113 gives 112.
    const unsigned fresh = behaviour_.newRevision >= 0 ? static_cast<unsigned>(behaviour_.newRevision)
                                                       : (oldRevision_ + 1) % 1000;
    if (!behaviour_.wrongRevision)
        return fresh;
    // As if the new firmware had not taken: the old revision, or another one when they are equal.
    return oldRevision_ != fresh ? oldRevision_ : (fresh + 1) % 1000;
}

void CLoaderRole::OnByte(uint8_t byte, uint64_t nowMs, ISimLink& link)
{
    switch (phase_) {
    case Phase::Waiting:
        OnWaitingByte(byte, link);
        break;
    case Phase::Collecting:
        OnCollectingByte(byte, nowMs, link);
        break;
    case Phase::Resetting:
        break; // the module is restarting and hears nothing
    }
}

void CLoaderRole::OnWaitingByte(uint8_t byte, ISimLink& link)
{
    switch (byte) {
    case ';':
        Answer(';', link);
        break;
    case 'D':
        if (behaviour_.noEcho) {
            Log("not echoing \"D\", as asked");
            break;
        }
        Answer('D', link);
        stats_.echoReadNs = link.ByteReadNs();
        phase_ = Phase::Collecting;
        block_.clear();
        break;
    default:
        break; // "V" and anything else: the loader has no revision to tell
    }
}

void CLoaderRole::OnCollectingByte(uint8_t byte, uint64_t nowMs, ISimLink& link)
{
    // The held ";" becomes the block's first byte. Its arrival already set blockReadNs_ and any
    // turnaround sample, so the check below is skipped for this byte.
    if (pollPending_) {
        // Another byte came right after the ";": it was the first byte of a block.
        pollPending_ = false;
        block_.push_back(';');
    }
    if (block_.empty()) {
        blockReadNs_ = link.ByteReadNs();
        if (ackAnswered_) {
            ackAnswered_ = false;
            const uint64_t read = link.ByteReadNs();
            const uint64_t sent = link.LastSentNs();
            // A zero time, or a read before the last send, gives no sample; this also keeps the
            // subtraction from wrapping.
            if (read != 0 && sent != 0 && read >= sent)
                stats_.turnaroundNs.push_back(read - sent);
        }
        if (byte == ';') {
            pollPending_ = true;
            pollSinceMs_ = nowMs;
            return;
        }
    }
    block_.push_back(byte);
    if (block_.size() == kBlockSize)
        JudgeBlock(nowMs, link);
}

void CLoaderRole::OnTick(uint64_t nowMs, ISimLink& link)
{
    // A held ";" with no following byte for kPollGapMs is answered as a poll; Answer sends nothing
    // when silent.
    if (phase_ == Phase::Collecting && pollPending_ && nowMs - pollSinceMs_ >= kPollGapMs) {
        pollPending_ = false;
        Log("poll at a block boundary");
        Answer('N', link);
        return;
    }
    if (phase_ == Phase::Resetting && nowMs - resetSinceMs_ >= static_cast<uint64_t>(behaviour_.resetMs)) {
        firmware_.SetRevision(RevisionAfterReset());
        link.SwitchTo(SimRoleId::Firmware);
    }
}

void CLoaderRole::JudgeBlock(uint64_t nowMs, ISimLink& link)
{
    // The sum covers all 68 bytes, so a good block's bytes total a multiple of 256; a total of
    // 0x1234 leaves 0x34 and the block is refused.
    unsigned sum = 0;
    for (uint8_t b : block_)
        sum += b;
    // Low byte first: 0x00, 0x08 give 0x0800.
    const uint32_t address = block_[64] | static_cast<uint32_t>(block_[65]) << 8;
    const uint8_t flag = block_[66];
    const bool good = (sum & 0xFF) == 0;
    const bool final = good && flag == 0x02 && address == kLowAddress;
    // The last data block, at 0x7D80, ends exactly at kHighAddress (0x7DC0) and passes.
    const bool data = good && flag == 0x00 && address >= kLowAddress && address + kDataSize <= kHighAddress;
    if (!final && !data) {
        Log("bad block rejected");
        block_.clear();
        ++stats_.blocksRejected;
        Answer('N', link);
        return;
    }
    // Example: 0x0840 gives 0x40 / 64 + 1 = 2, and 0x7D80 gives 471.
    const unsigned number = final ? kFinalBlockNumber : (address - kLowAddress) / kDataSize + 1;
    if (TakeFault(behaviour_.rejects, number)) {
        Log("block " + std::to_string(number) + " rejected, as asked");
        block_.clear();
        ++stats_.blocksRejected;
        Answer('N', link);
        return;
    }
    // The final block's address is 0x0800, so its first 64 bytes are also written over those of
    // block 1.
    std::copy(block_.begin(), block_.begin() + kDataSize, image_.begin() + (address - kLowAddress));
    block_.clear();
    ++stats_.blocksAccepted;
    // A dropped answer leaves ackAnswered_ false, so the next block gives no turnaround sample.
    if (TakeFault(behaviour_.dropAcks, number)) {
        Log("block " + std::to_string(number) + " taken, its answer dropped, as asked");
    } else {
        Answer(final ? 'B' : 'A', link);
        ackAnswered_ = !final;
    }
    if (final) {
        if (!behaviour_.imageOut.empty()) {
            std::string error;
            if (!WriteIntelHexImage(behaviour_.imageOut, kLowAddress, image_, error))
                std::fprintf(stderr, "mt6402sim: %s\n", error.c_str());
        }
        phase_ = Phase::Resetting;
        resetSinceMs_ = nowMs;
        stats_.finalBlockReadNs = blockReadNs_;
        Log("final block taken; resetting");
    }
    // Refused blocks return earlier, so only an accepted block, answered or not, can trigger the
    // hang-up; hungUp_ limits it to once.
    if (number == behaviour_.hangupAfterBlock && !hungUp_) {
        hungUp_ = true;
        Log("hanging up after block " + std::to_string(number) + ", as asked");
        link.HangUp();
    }
}

void CLoaderRole::Answer(char answer, ISimLink& link)
{
    if (silent_)
        return;
    link.Send(std::string_view(&answer, 1));
}

// The first matching entry with uses left is spent, so "5" and "5:2" together fault block 5 three
// times.
bool CLoaderRole::TakeFault(std::vector<BlockFault>& faults, unsigned number)
{
    for (BlockFault& fault : faults) {
        if (fault.block == number && fault.count > 0) {
            --fault.count;
            return true;
        }
    }
    return false;
}

void CLoaderRole::Log(const std::string& text) const
{
    if (log_)
        std::fprintf(stderr, "mt6402sim: %s\n", text.c_str());
}
