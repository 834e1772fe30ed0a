// What the contacts page hears from a contact import: that its contact list or its group tree
// is stale and must be read again.
#pragma once

class IContactReloadSink {
  public:
    virtual ~IContactReloadSink() = default;
    // Called once after a run that added contacts or created groups.
    virtual void OnContactsChanged(bool contactsAdded, bool groupsCreated) = 0;
};
