// What the PC knows about the connected phone: the versions of its service and firmware,
// its identity, screen and SIM cards. The session fills it while it opens; the getters
// never go to the phone. Reached through TSession::GetDeviceInfoSystem, owned by the
// session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <string>

namespace vexa {

class TDeviceInfoSystem {
  public:
    // Slot 0.
    virtual ~TDeviceInfoSystem() = default;
    // Slot 1: the phone service's version, 2.0 until the phone told it; always true.
    virtual bool GetServiceVersion(int* major, int* minor) const = 0;
    // Slots 2 to 5: texts as the phone gave them, empty until then. Each stays valid until
    // the session ends.
    virtual const wchar_t* GetDeviceType() const = 0;
    virtual const wchar_t* GetAndroidVersion() const = 0;
    virtual const wchar_t* GetFirmwareVersion() const = 0;
    virtual const wchar_t* GetDeviceId() const = 0;
    // Slot 6: the screen's width and height, the smaller in size[0]; false when the phone
    // did not give them as two numbers joined by ":".
    virtual bool GetScreenSize(int size[2]) const = 0;
    // Slot 7: true for a phone with two SIM slots.
    virtual bool IsDualSim() const = 0;
    // Slot 8: for a phone with one SIM slot, whether its card is ready.
    virtual bool IsSimReady() const = 0;
    // Slot 9: the name of the card in SIM slot `sim` (1 or 2) of a dual-SIM phone; empty
    // when none is listed there, and always for a single-SIM phone.
    virtual std::wstring GetSimName(int sim) const = 0;
    // Slot 10: single SIM: 1 when its card is ready, else 0. Dual SIM: 3 with two cards
    // listed, 0 with none, else the slot number of the one card.
    virtual int GetSimMask() const = 0;
    // Slot 11: 0 for the platform the phone reports as 1, else 3.
    virtual int GetPlatformType() const = 0;
};

}  // namespace vexa
