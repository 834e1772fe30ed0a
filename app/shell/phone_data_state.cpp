/*
 * Hands out two program-wide objects, each built at its first request.
 */
#include "app/shell/phone_data_state.h"

PhoneDataLocks& ThePhoneDataLocks() {
    static PhoneDataLocks locks;
    return locks;
}

PhoneDataLoadState& ThePhoneDataLoadState() {
    static PhoneDataLoadState state;
    return state;
}
