// The main frame's decisions that are logic rather than drawing.
#include "ui/FrameRules.h"

#include "model/Format.h"
#include "model/RevisionText.h"
#include "model/StringTable.h"

std::wstring FrameTitle(const FrameTitleInfo& info)
{
    std::wstring title;
    // Without a readable version the title starts empty, so the serial and port parts are appended
    // to nothing.
    if (info.hasVersion)
        title = Format(StringId{IDS_TITLE_REVISION}, info.description, info.version[0], info.version[1],
                       info.version[2], info.version[3]);
    // 0xFFFF is the field's default and stands for no known serial number.
    if (info.serialNumber != 0xFFFF)
        title += Format(StringId{IDS_TITLE_SERIAL}, info.serialNumber);
    if (!info.port.empty()) {
        if (info.portOpen)
            title += Format(StringId{IDS_TITLE_PORT_OPEN}, info.port, info.speed);
        else
            title += Format(StringId{IDS_TITLE_PORT_CLOSED}, info.port);
    }
    return title;
}

std::wstring FirmwareStatusText(uint32_t status, bool portOpen, uint16_t installedRevision, uint32_t speed)
{
    const StringId device{IDS_DEVICE_NAME};
    if (status == 2)
        return Format(StringId{IDS_STATUS_LOADER_WAITING}, device, speed);
    // Any status other than 2 or 3 falls through to the port state.
    if (status == 3)
        return Format(StringId{IDS_STATUS_RUNNING}, device, RevisionText(installedRevision), speed);
    if (portOpen)
        return Format(StringId{IDS_STATUS_NOT_RESPONDING}, device);
    return LoadStringResource(IDS_STATUS_PORT_CLOSED);
}

int ScalePercent(int value, int percent)
{
    // The product is taken in 64 bits so that large values cannot overflow int. For example, 7 *
    // 50 = 350, plus 50 gives 400, and 400 / 100 = 4; -350 - 50 = -400, giving -4.
    int64_t scaled = static_cast<int64_t>(value) * percent;
    int64_t half = scaled >= 0 ? 50 : -50;
    return static_cast<int>((scaled + half) / 100);
}

int StartPage(bool portEmpty, int activePage, int pageCount)
{
    if (portEmpty)
        return 0;
    // A saved page that is negative or not below pageCount falls back to 0.
    return activePage >= 0 && activePage < pageCount ? activePage : 0;
}

EventRoute RouteEvent(bool contactRunning, bool loaderRunning)
{
    // When both machines run, the contact machine takes precedence.
    if (contactRunning)
        return EventRoute::ContactMachine;
    if (loaderRunning)
        return EventRoute::LoaderMachine;
    return EventRoute::Page;
}
