// The device library's connection manager as its callers see it: the one object that
// korInitialize creates and korGetBridge hands out. It lists the attached phones of the
// maker and opens and closes the one current session.
#pragma once

namespace vexa {

class TSession;

// One attached phone. The main program passes an array of kMaxDeviceRecords of them.
struct DeviceRecord {
    wchar_t brand[64];
    wchar_t model[64];
    wchar_t serial[64];  // a longer serial is cut to 63 characters
};

inline constexpr int kMaxDeviceRecords = 32;

// The brand of the maker's phones; listings keep only these, without regard to case.
inline constexpr const wchar_t* kMakerBrand = L"vexa";

class IConnectionManager {
  public:
    // Fills records (room for kMaxDeviceRecords) with the attached phones of the maker's
    // brand; *count is the number filled. False when the list or a phone's brand and model
    // could not be read.
    virtual bool GetDeviceList(DeviceRecord* records, int* count) = 0;
    // Stores in *serials a new list of the serials of the attached phones, one after another,
    // each with its terminator, and their number in *count; the caller frees the list with
    // delete[]. Always true: a list that cannot be read is empty (and the bridge server is
    // restarted for the next call).
    virtual bool GetAllDeviceSerialNo(wchar_t** serials, int* count) = 0;
    // Reads brand and model of the phone whose serial the record holds; false when either
    // read failed.
    virtual bool ReadDeviceBrandAndModel(DeviceRecord* record) = 0;
    // Opens a USB session with the phone of that serial and makes it current (closing the
    // current one first). *error receives the companion install code when that install
    // failed. Null on failure.
    virtual TSession* OpenSession(const wchar_t* serial, int* error) = 0;
    // Closes and destroys the current session, when there is one.
    virtual void CloseSession() = 0;
    // The current session, null when there is none.
    virtual TSession* GetSession() = 0;
    // Finds the phone that shows `code` on the local network and opens a Wi-Fi session with
    // it (closing the current one first). *error receives 2 when that phone's model is not
    // served over Wi-Fi. Null on failure.
    virtual TSession* OpenWifiSession(const wchar_t* code, int* error) = 0;

  protected:
    ~IConnectionManager() = default;
};

}  // namespace vexa
