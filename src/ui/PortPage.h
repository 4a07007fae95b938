// The Port page: choose the module's serial port, test communications, close the port, see what answered.
#pragma once
#include <string>

#include "model/Subscription.h"
#include "ui/PropertyPage.h"
#include "ui/WindowTarget.h"

class CModelBase;
class IHelpViewer;

// Registered with FirmwareStatus, Port and PortOpen exactly while shown. The port list is read from
// the serial device map at initialisation and whenever the drop-down list opens; only a choice
// from the list changes Port.
class CPortPage : public CPropertyPageImpl {
public:
    // `help` shows the page's help topic; it outlives the page.
    CPortPage(CModelBase& model, IHelpViewer& help);
    ~CPortPage() override;

    // The box that tells what answered on the port, chosen by FirmwareStatus.
    void ShowDeviceStatus();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroy() override;

private:
    void FillPortList();
    bool SelectPort(const std::wstring& name);
    void OnTestCommunications();
    void StartObserving();
    void StopObserving();
    void CreateToolTips();
    int ShowBox(uint32_t captionId, const std::wstring& text, uint32_t icon);

    HWND closePort_ = nullptr;
    HWND testCommunications_ = nullptr;
    HWND portList_ = nullptr;
    CModelBase& model_;
    IHelpViewer& help_;
    HWND toolTip_ = nullptr;
    CWindowTarget target_;
    // FirmwareStatus, Port and PortOpen while the page is shown; declared after the target it holds.
    CSubscription subscription_{&target_};
    bool registering_ = false; // the first notifications of the registration are being delivered
};
