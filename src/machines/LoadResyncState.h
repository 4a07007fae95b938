// Brings the module back to a block boundary: ";" fill bytes every 100 ms until it rejects with "N".
#pragma once
#include <cstdint>

#include "machines/CommandResponseRetryState.h"
#include "machines/LoadFirmwareState.h"
#include "model/StatusCodes.h"

// Each ";" fills one byte of the module's block buffer; once the buffer holds a whole block the
// module rejects it with "N", and the block state sends the same block again (without its Enter,
// so its retry count and the fill count carry over into the success line). No "N" after 68 fill
// bytes fails with 0xE2000048, without line 274.
//
// The same resynchronisation also recovers a loader left in the middle of a download by an earlier
// load that was abandoned or failed (it answers neither ";" nor "V"): with HandBack::FromFirstBlock
// the "N" tells the machine that the loader waits (T::MarkLoaderWaiting), and the block state is
// entered afresh, so the whole image goes out from the first block.
enum class HandBack { SameBlock, FromFirstBlock };

template <class T>
class CLoadResyncState : public CCommandResponseRetryState<T> {
public:
    static constexpr uint32_t PollInterval = 100;
    static constexpr uint32_t PollLimit = 68;

    CLoadResyncState(CStateHost<T>& host, const wchar_t* name, CLoadFirmwareState<T>& block,
                     HandBack handBack = HandBack::SameBlock)
        : CCommandResponseRetryState<T>(host, name, &block, L";", PollInterval, MSG_NO_RESYNC_RESPONSE),
          block_(block), handBack_(handBack)
    {
    }

    const wchar_t* GetTerminators() override { return L"N"; }

    void Enter() override
    {
        this->Machine().SetFillCount(1);
        CCommandResponseRetryState<T>::Enter();
    }

    void OnTimer() override
    {
        T& machine = this->Machine();
        const uint32_t previous = machine.FillCount();
        machine.SetFillCount(previous + 1);
        if (previous < PollLimit)
            this->SendCommand();
        else
            this->Fail(this->FailureCode());
    }

    // The "N": back to the block state, which sends its block again at once -- or, for a
    // recovered loader, starts the image from its first block.
    void Next() override
    {
        if (handBack_ == HandBack::FromFirstBlock) {
            this->Machine().MarkLoaderWaiting();
            this->Host().ChangeState(block_);
            return;
        }
        this->Host().MakeCurrent(block_);
        block_.SendCommand();
    }

private:
    CLoadFirmwareState<T>& block_;
    const HandBack handBack_;
};
