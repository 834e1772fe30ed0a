/*
 * Fills a caller's vCard list from a file and turns group names into phone groups through the
 * contact system. The longer EnsureContactGroups looks up what exists before it creates anything,
 * and the shorter one only finds the contact system for it.
 */
#include "app/contacts/vcard/vcard_file.h"

#include <algorithm>

#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/brisk/brisk.h"

int LoadVCardFile(VCardList* list, const std::wstring& path) {
    if (!list) {
        return 0;
    }
    list->Load(path.c_str());
    return list->GetCount();
}

bool EnsureContactGroups(vexa::TContactSystem* contacts, const std::vector<std::wstring>& names,
                         std::vector<vexa::Group*>& groups) {
    if (!contacts) {
        return false;
    }
    if (!contacts->IsGroupLoaded()) {
        contacts->LoadGroups();
    }
    // Sorting puts equal names side by side for std::unique, so B, A, B becomes A, B. Without this
    // a missing name given twice would be created twice.
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::vector<std::wstring> missing;
    for (const std::wstring& name : sorted) {
        if (vexa::Group* group = contacts->FindGroupByName(name.c_str())) {
            groups.push_back(group);
        } else {
            missing.push_back(name);
        }
    }
    for (const std::wstring& name : missing) {
        vexa::Group* group = contacts->NewGroup();
        if (!group->SetName(name.c_str()) || !contacts->CreateGroup(group)) {
            // A group that could not be named or created is not handed out, so it is released
            // here.
            group->FinalRelease();
            return false;
        }
        groups.push_back(group);
    }
    return true;
}

bool EnsureContactGroups(const std::vector<std::wstring>& names,
                         std::vector<vexa::Group*>& groups) {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return EnsureContactGroups(session ? session->GetContactSystem() : nullptr, names, groups);
}
