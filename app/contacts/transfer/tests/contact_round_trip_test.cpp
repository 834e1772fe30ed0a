// End to end on the simulated phone: 50 sample contacts exported to CSV and to vCard, deleted
// on the phone and imported back from each file in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/contacts/transfer/export_contact_helper.h"
#include "app/contacts/transfer/import_contact_helper.h"
#include "app/contacts/transfer/tests/transfer_phone.h"

namespace vexa::contacts::test {
namespace {

// The fixture compares contacts by content rather than by id or pointer, because an imported
// contact is a new record on the phone. The contacts outside the sample are known by their ids,
// and whatever else is in the cache counts as the sample.
class ContactRoundTripTest : public ContactTransferTest {
  protected:
    // A loopback address for this test's simulated phone.
    ContactRoundTripTest() : ContactTransferTest("127.0.65.1") {}

    // Name, numbers, e-mail addresses and group names of a contact whose record is loaded.
    static std::string Signature(Contact& contact) {
        std::vector<std::string> numbers, emails, groups;
        for (int i = 0; i < contact.GetPhoneCount(); ++i) {
            numbers.push_back(text::WideToUtf8(contact.GetPhone(i)->GetNumber()));
        }
        for (int i = 0; i < contact.GetEmailCount(); ++i) {
            emails.push_back(text::WideToUtf8(contact.GetEmail(i)->GetEmail()));
        }
        for (int i = 0; i < contact.GetGroupCount(); ++i) {
            groups.push_back(text::WideToUtf8(contact.GetGroup(i)->GetName()));
        }
        std::string out = text::WideToUtf8(contact.GetFullName());
        // Each list is sorted so that the order in which a file or the phone returns entries does
        // not matter. Ann with numbers 2 and 1, no e-mail and the group Work gives "Ann | 1 2 | |
        // Work".
        for (auto* list : {&numbers, &emails, &groups}) {
            std::sort(list->begin(), list->end());
            out += " |";
            for (const std::string& item : *list) {
                out += " " + item;
            }
        }
        return out;
    }

    // The cached contacts whose ids are not among `others`, with their records loaded.
    std::vector<Contact*> ContactsBesides(const std::set<std::uint64_t>& others) {
        std::vector<Contact*> found;
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            Contact* contact = contacts_->GetContact(contact_store_all, i);
            if (!others.count(contact->GetId())) {
                // Signature reads numbers, addresses and groups, so the full record has to be
                // loaded first.
                EXPECT_TRUE(contacts_->LoadDetail(contact));
                found.push_back(contact);
            }
        }
        return found;
    }

    static std::vector<std::string> Signatures(const std::vector<Contact*>& contacts) {
        std::vector<std::string> out;
        for (Contact* contact : contacts) {
            out.push_back(Signature(*contact));
        }
        // Sorted as well, since imported contacts may come back in another order.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ContactRoundTripTest, FiftyContactsComeBackFromEitherFile) {
    LoadContacts();
    const std::vector<std::string> groupsBefore = PhoneGroupNames();
    std::vector<Contact*> selected = FirstContacts(50);
    std::set<std::uint64_t> others;
    // The contacts from index 50 on stay on the phone throughout; their ids separate them from the
    // sample.
    for (int i = 50; i < contacts_->GetContactCount(contact_store_all); ++i) {
        others.insert(contacts_->GetContact(contact_store_all, i)->GetId());
    }

    CExportContactHelper exporter(nullptr);
    exporter.m_pChooser = &chooser_;
    exporter.m_selected = selected;
    chooser_.savePath = WidePathOf("sample.csv");
    // Run returns the messages that were shown, so this also checks that there was exactly one.
    EXPECT_EQ(Run([&] { exporter.ExportCsv(); }), (std::vector<std::string>{"导出50个联系人"}));
    chooser_.savePath = WidePathOf("sample.vcf");
    EXPECT_EQ(Run([&] { exporter.ExportVcf(); }), (std::vector<std::string>{"导出50个联系人"}));
    // Taken after the exports, which load each selected contact's details, and before the
    // deletion, after which these pointers must not be used.
    const std::vector<std::string> before = Signatures(selected);
    ASSERT_EQ(before.size(), 50u);

    // Both files exist before the first deletion. The second pass deletes what the CSV import
    // created, so the vCard import also starts without the sample.
    for (const char* file : {"sample.csv", "sample.vcf"}) {
        ASSERT_TRUE(contacts_->DeleteContacts(ContactsBesides(others))) << file;
        LoadContacts();
        ASSERT_TRUE(ContactsBesides(others).empty()) << file;

        // A new importer for each file starts with no items, group names or refusals from the pass
        // before.
        CImportContactHelper importer(nullptr, &reload_);
        importer.m_pChooser = &chooser_;
        chooser_.openPaths = {WidePathOf(file)};
        // Both outputs start at the opposite of the expected value, so a command that failed to
        // set them would be noticed.
        bool groupsCreated = true;
        bool contactsImported = false;
        const bool csv = std::string(file).ends_with(".csv");
        // The exact text also shows that nothing was refused, since a refusal would add a line to
        // it.
        EXPECT_EQ(Run([&] {
                      csv ? importer.ImportCsv(groupsCreated, contactsImported)
                          : importer.ImportVcf(groupsCreated, contactsImported);
                  }),
                  (std::vector<std::string>{"导入50个联系人"}))
            << file;
        EXPECT_TRUE(contactsImported) << file;
        // Deleting the contacts left their groups on the phone, so the import finds every name and
        // creates none.
        EXPECT_FALSE(groupsCreated) << file;

        // The cache is read again from the phone, so the comparison covers what was stored there
        // and not just what the importer handed over.
        LoadContacts();
        EXPECT_EQ(Signatures(ContactsBesides(others)), before) << file;
        EXPECT_EQ(PhoneGroupNames(), groupsBefore) << file;
    }
}

}  // namespace
}  // namespace vexa::contacts::test
