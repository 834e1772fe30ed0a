/*
 * Merges the contact cards of one folder with the records of one phone, in either direction or
 * both. RunSync builds a Run, whose Execute loads the link table and the cards, indexes them,
 * settles links of the older format, then lets PcToPhone send card data through the callbacks and
 * PhoneToPc write phone data into cards. Both passes find a record's card through CardIndex, which
 * reads the same LinkTable and card vector that the passes change, and a claimed card is skipped
 * for the rest of the pass. Writes collect in one batch, committed even after a stop.
 */
#include "outside/merrow/sync_engine.h"

#include <algorithm>
#include <map>

#include "common/contact.h"
#include "outside/brisk/brisk.h"
#include "outside/jotter/jotter.h"
#include "outside/merrow/card_record.h"
#include "outside/merrow/link_file.h"
#include "outside/pimstore/pim_folder_store.h"

namespace merrow {

namespace {

using F = TSyncPhoneBook;
constexpr const char* kLinkFileName = ".vexa-links";
// The answer of Find when nothing matches: the largest size_t, which no index into the cards can
// reach.
constexpr std::size_t kNoCard = static_cast<std::size_t>(-1);
// A card file beyond this is left alone: not matched, never written.
constexpr std::size_t kMaxCardBytes = 16u << 20;

// In both directions these fill an empty field, and replace a differing value only when the giving
// side wins.
constexpr int kSingleFields[] = {F::nickname, F::title, F::company, F::department, F::birthday};
// Numbers are added to a card, never replaced, and they are compared by key with all the keys of
// the other record, not field by field.
constexpr int kNumberFields[] = {F::mobile, F::home_phone, F::work_phone, F::work_fax, F::home_fax};
// Towards the phone these are sent wherever the card's value differs, whichever side wins; towards
// the card they follow the rule of the single fields.
constexpr int kValueFields[] = {F::email_other, F::email_home, F::email_work, F::web_homepage,
                                F::web_work};
// An address moves as a whole row, so street and city always come from the same side. The loops
// over a row rely on its length of five.
constexpr int kAddressGroups[2][5] = {
    {F::home_street, F::home_city, F::home_state, F::home_country, F::home_postal_code},
    {F::work_street, F::work_city, F::work_state, F::work_country, F::work_postal_code}};

// One card file in memory. The index and the pairs of PcToPhone refer to it by position, so cards
// may be appended during a run but not removed or reordered.
struct Card {
    // The id of the file in the store, which need not equal the UID line inside the card.
    std::string uid;
    TSyncPhoneBook record;
    // Set once a phone record has this card in the current pass, so that two contacts do not end
    // up sharing it.
    bool claimed = false;
    // False for a card made in this run until its first write is accepted; Write chooses between
    // new text and a change in place by it.
    bool onDisk = true;
};

bool SameNameParts(const F& a, const F& b) {
    return std::equal(std::begin(a.nameParts), std::end(a.nameParts), std::begin(b.nameParts));
}

// The same name: the same full name, or the same structured name where the phone has one
// (a card of another program may show its name with a prefix the phone leaves out).
bool SameName(const F& card, const F& phone) {
    // Two empty full names compare as equal here, so UpdateForPhone and MergeIntoCard test for an
    // empty phone name themselves.
    return card.Text(F::full_name) == phone.Text(F::full_name) ||
           (phone.HasNameParts() && SameNameParts(card, phone));
}

bool SharesNumber(const F& a, const F& b) {
    // Keys leave out spacing, so "138 0000 0001" and "13800000001" count as one number.
    const std::vector<std::wstring> keys = RecordNumberKeys(a);
    for (const std::wstring& key : RecordNumberKeys(b)) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            return true;
        }
    }
    return false;
}

// The links of the folder: those of the run's phone are used and changed, those of other
// phones kept as they are.
class LinkTable {
  public:
    // A contact listed twice for this phone keeps the later card. Loading does not count as a
    // change.
    LinkTable(std::vector<ContactLink> links, std::string phone) : phone_(std::move(phone)) {
        for (ContactLink& link : links) {
            // Tested first, because an empty phone_ would otherwise take these links as its own.
            if (link.phone.empty()) {
                older_.push_back(std::move(link));
            } else if (link.phone == phone_) {
                mine_[link.contact] = std::move(link.card);
            } else {
                others_.push_back(std::move(link));
            }
        }
    }

    // The pointer leads into the table: it is valid only while the table stands, and a later Link
    // of the same contact changes the text behind it.
    const std::string* Find(std::uint64_t contact) const {
        const auto found = mine_.find(contact);
        return found == mine_.end() ? nullptr : &found->second;
    }

    void Link(std::uint64_t contact, const std::string& card) {
        // Without a usable phone identity nothing is recorded and changed_ stays false, so the
        // link file is not rewritten.
        if (!IsLinkablePhone(phone_)) {
            return;
        }
        // A contact not linked before gets an empty entry here, which differs from the card's id
        // and marks the table as changed. Linking the same card again changes nothing, which
        // spares the file a rewrite.
        std::string& linked = mine_[contact];
        changed_ = changed_ || linked != card;
        linked = card;
    }

    // Takes the links of the older format for the run's phone where the phone contact and
    // the card still share the name or a number (`phoneOf`, `cardOf` give the records; null
    // when the run has none); the others are dropped. Nothing without a phone identity.
    template <typename PhoneOf, typename CardOf>
    void AdoptOlderLinks(PhoneOf phoneOf, CardOf cardOf) {
        // Leaving here keeps changed_ false, so the older lines stay in the file for a run that
        // has a phone identity.
        if (older_.empty() || !IsLinkablePhone(phone_)) {
            return;
        }
        // Set even if every link is dropped: the file must be written again, or the next run would
        // read the older lines once more.
        changed_ = true;
        // An older line names no phone. Once another phone has links here too, contact 1 could be
        // the contact 1 of either.
        if (!others_.empty()) {
            LOG_Info(
                "[libMerrow] %zu links without a phone dropped: the link file also holds "
                "links of another phone",
                older_.size());
            older_.clear();
            return;
        }
        std::size_t dropped = 0;
        for (const ContactLink& link : older_) {
            const F* phone = phoneOf(link.contact);
            const F* card = cardOf(link.card);
            // A link already held for this contact wins over an older one, and a record missing on
            // either side drops the link.
            if (phone != nullptr && card != nullptr && mine_.count(link.contact) == 0 &&
                (SameName(*card, *phone) || SharesNumber(*card, *phone))) {
                mine_[link.contact] = link.card;
            } else {
                ++dropped;
            }
        }
        if (dropped > 0) {
            LOG_Info(
                "[libMerrow] %zu links without a phone dropped: their contact and card "
                "share neither name nor number",
                dropped);
        }
        older_.clear();
    }

    bool Changed() const { return changed_; }

    std::string Text() const {
        // The older links are not included: Execute has them adopted or dropped before anything
        // else can mark the table as changed.
        std::vector<ContactLink> all = others_;
        for (const auto& [contact, card] : mine_) {
            all.push_back({phone_, contact, card});
        }
        return FormatLinkFile(all);
    }

  private:
    std::string phone_;
    std::map<std::uint64_t, std::string> mine_;
    std::vector<ContactLink> others_;
    std::vector<ContactLink> older_;
    bool changed_ = false;
};

// Finds the card of a phone record: by link, then by full name and a shared number.
class CardIndex {
  public:
    // Both arguments are kept by reference and must outlive the index. Links are looked up live,
    // so those made in the first pass count in the second.
    CardIndex(std::vector<Card>& cards, const LinkTable& links) : cards_(cards), links_(links) {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            Add(i);
        }
    }

    // Files the card under the name its record has now. PhoneToPc fills or renames records
    // afterwards without a new entry, which Find does not notice because such a card is claimed
    // before the next search.
    void Add(std::size_t index) {
        byUid_[cards_[index].uid] = index;
        byName_[cards_[index].record.Text(F::full_name)].push_back(index);
    }

    // Needed between the two passes: contacts paired in PcToPhone would otherwise find their cards
    // taken in PhoneToPc and get second ones.
    void Unclaim() {
        for (Card& card : cards_) {
            card.claimed = false;
        }
    }

    const F* RecordOfUid(const std::string& uid) const {
        const auto found = byUid_.find(uid);
        return found == byUid_.end() ? nullptr : &cards_[found->second].record;
    }

    // Does not claim what it finds; the caller must, before it searches for the next record.
    std::size_t Find(const TSyncPhoneBook& phone) const {
        if (phone.contact != nullptr) {
            if (const std::string* linked = links_.Find(phone.contact->GetId())) {
                // A link whose card is gone or already claimed is no failure: the search goes on
                // by name.
                if (auto uid = byUid_.find(*linked);
                    uid != byUid_.end() && !cards_[uid->second].claimed) {
                    return uid->second;
                }
            }
        }
        auto named = byName_.find(phone.Text(F::full_name));
        if (named == byName_.end()) {
            return kNoCard;
        }
        const std::vector<std::wstring> phoneKeys = RecordNumberKeys(phone);
        for (std::size_t index : named->second) {
            if (cards_[index].claimed) {
                continue;
            }
            const std::vector<std::wstring> cardKeys = RecordNumberKeys(cards_[index].record);
            // With no number on either side the name alone decides. With numbers on one side only
            // there is no match, and "Ann Lee" with 555 does not match a card "Ann Lee" with 666.
            if (phoneKeys.empty() && cardKeys.empty()) {
                return index;
            }
            for (const std::wstring& key : cardKeys) {
                if (std::find(phoneKeys.begin(), phoneKeys.end(), key) != phoneKeys.end()) {
                    return index;
                }
            }
        }
        return kNoCard;
    }

  private:
    std::vector<Card>& cards_;
    const LinkTable& links_;
    std::unordered_map<std::string, std::size_t> byUid_;
    std::unordered_map<std::wstring, std::vector<std::size_t>> byName_;
};

std::vector<Card> LoadCards(const vexa::pim::PimFolderStore& store) {
    std::vector<Card> cards;
    for (const vexa::pim::PimItemFile& file : store.List()) {
        const auto bytes = store.Read(file.id, kMaxCardBytes);
        VCardList list;
        // The comma expression loads the text only after the bytes are known to exist, then tests
        // whether any card came out of it.
        if (!bytes || (list.LoadText(*bytes), list.GetCount() == 0)) {
            continue;  // not a card we can read: left alone
        }
        Card card;
        card.uid = file.id;
        // Only the first card of a file takes part, so one file stands for one contact.
        CardToRecord(*list.GetAt(0), card.record);
        cards.push_back(std::move(card));
    }
    return cards;
}

// `keys` must hold normalised keys already; `number` is raw and normalised here.
bool HoldsNumber(const std::vector<std::wstring>& keys, const std::wstring& number) {
    return std::find(keys.begin(), keys.end(), NumberKey(number)) != keys.end();
}

// Compares whole notes, so "a" is not held by "ab\r\n". A lone line feed does not split a note.
bool HoldsNote(const std::wstring& notes, const std::wstring& note) {
    const auto pieces = SplitField(notes, L"\r\n");
    return std::find(pieces.begin(), pieces.end(), note) != pieces.end();
}

bool AddressEmpty(const TSyncPhoneBook& record, const int* group) {
    return std::all_of(group, group + 5, [&](int f) { return record.Text(f).empty(); });
}

bool AddressEqual(const TSyncPhoneBook& a, const TSyncPhoneBook& b, const int* group) {
    return std::all_of(group, group + 5, [&](int f) { return a.Text(f) == b.Text(f); });
}

// What the card can give the phone contact: the card's record with what the phone already
// holds (or must keep, by the base) left empty. Null when nothing is left.
std::unique_ptr<TSyncPhoneBook> UpdateForPhone(const TSyncPhoneBook& card,
                                               const TSyncPhoneBook& phone, bool pcWins) {
    auto update = std::make_unique<TSyncPhoneBook>(card);
    update->contact = phone.contact;
    // Set only when a field still has text after its rule. The contact and the name parts alone do
    // not make an update worth sending.
    bool any = false;
    auto keepIf = [&](int field, bool keep) {
        if (!keep) {
            update->Text(field).clear();
        } else if (!update->Text(field).empty()) {
            any = true;
        }
    };
    const bool renames = phone.Text(F::full_name).empty() || (pcWins && !SameName(card, phone));
    keepIf(F::full_name, renames);
    if (!renames) {
        // The parts follow the full name: left in, they would still carry the card's name to a
        // phone that keeps its own.
        std::fill(std::begin(update->nameParts), std::end(update->nameParts), std::wstring());
    }
    for (int field : kSingleFields) {
        const std::wstring& own = phone.Text(field);
        keepIf(field, own.empty() || (pcWins && own != card.Text(field)));
    }
    const std::vector<std::wstring> phoneKeys = RecordNumberKeys(phone);
    for (int field : kNumberFields) {
        keepIf(field, !HoldsNumber(phoneKeys, card.Text(field)));
    }
    std::wstring others;
    // With "1,2,3" on the card and 2 on the phone, "1,3" is left to send.
    for (const std::wstring& number : SplitField(card.Text(F::other_phones), L",")) {
        if (!HoldsNumber(phoneKeys, number)) {
            others += (others.empty() ? L"" : L",") + number;
        }
    }
    update->Text(F::other_phones) = others;
    // The list is already filtered; this call only lets it count towards `any`.
    keepIf(F::other_phones, true);
    for (int field : kValueFields) {
        keepIf(field, card.Text(field) != phone.Text(field));
    }
    for (const int* group : kAddressGroups) {
        // A phone address with just a city is not empty, so the card's street is held back unless
        // the PC wins.
        const bool keep =
            !AddressEqual(card, phone, group) && (AddressEmpty(phone, group) || pcWins);
        for (int p = 0; p < 5; ++p) {
            keepIf(group[p], keep);
        }
    }
    std::wstring notes;
    for (const std::wstring& note : SplitField(card.Text(F::notes), L"\r\n")) {
        if (!HoldsNote(phone.Text(F::notes), note)) {
            notes += note + L"\r\n";
        }
    }
    update->Text(F::notes) = notes;
    keepIf(F::notes, true);
    return any ? std::move(update) : nullptr;
}

// The card's record after taking the phone's values.
TSyncPhoneBook MergeIntoCard(const TSyncPhoneBook& card, const TSyncPhoneBook& phone,
                             bool phoneWins) {
    TSyncPhoneBook merged = card;
    merged.contact = nullptr;
    // An empty phone value never erases the card's, even when the phone wins.
    auto take = [&](int field) {
        const std::wstring& value = phone.Text(field);
        if (!value.empty() && (merged.Text(field).empty() || phoneWins)) {
            merged.Text(field) = value;
        }
    };
    // A name that is the same is left alone even when the phone wins, which preserves a prefix
    // only the card has. A real rename replaces all the parts, the prefix included.
    if (!phone.Text(F::full_name).empty() && !SameName(card, phone) &&
        (card.Text(F::full_name).empty() || phoneWins)) {
        merged.Text(F::full_name) = phone.Text(F::full_name);
        std::copy(std::begin(phone.nameParts), std::end(phone.nameParts),
                  std::begin(merged.nameParts));
    }
    for (int field : kSingleFields) {
        take(field);
    }
    for (int field : kValueFields) {
        take(field);
    }
    // Grows with each number added, so one the phone holds twice is added once.
    std::vector<std::wstring> keys = RecordNumberKeys(merged);
    auto addNumber = [&](int field, const std::wstring& number) {
        if (number.empty() || HoldsNumber(keys, number)) {
            return;
        }
        // A taken field is not overwritten: with "139" as the card's mobile, the phone's "138"
        // goes to the other phones, where "1" becomes "1,138".
        std::wstring& target =
            merged.Text(field).empty() ? merged.Text(field) : merged.Text(F::other_phones);
        target += (target.empty() ? L"" : L",") + number;
        keys.push_back(NumberKey(number));
    };
    for (int field : kNumberFields) {
        addNumber(field, phone.Text(field));
    }
    for (const std::wstring& number : SplitField(phone.Text(F::other_phones), L",")) {
        addNumber(F::other_phones, number);
    }
    for (const int* group : kAddressGroups) {
        // When the phone wins, its empty parts replace the card's too, so the card never mixes two
        // addresses.
        if (!AddressEmpty(phone, group) && (AddressEmpty(merged, group) || phoneWins)) {
            for (int p = 0; p < 5; ++p) {
                merged.Text(group[p]) = phone.Text(group[p]);
            }
        }
    }
    for (const std::wstring& note : SplitField(phone.Text(F::notes), L"\r\n")) {
        if (!HoldsNote(merged.Text(F::notes), note)) {
            // Relies on the card's notes ending in \r\n, or the new note would run into the last
            // one.
            merged.Text(F::notes) += note + L"\r\n";
        }
    }
    return merged;
}

// The contact pointer is left out, since it says nothing about what the card file holds.
bool SameContent(const TSyncPhoneBook& a, const TSyncPhoneBook& b) {
    return std::equal(std::begin(a.texts), std::end(a.texts), std::begin(b.texts)) &&
           SameNameParts(a, b);
}

class Run {
  public:
    Run(const std::string& folder, const SyncParameters& parameters, const SyncCallbacks& callbacks)
        : store_(folder, "vcf"),
          writes_(store_),
          parameters_(parameters),
          callbacks_(callbacks),
          links_({}, parameters.phone) {}

    // Mode 0 runs only the pass to the phone, mode 1 only the pass to the PC, any other mode both.
    // Meant for one call per Run, as the done count and the failure flag are not reset.
    bool Execute(const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
                 const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc) {
        if (!store_.EnsureFolder()) {
            total_ = 0;
            Report(1);  // a done count beyond the total: the run failed
            return false;
        }
        const auto linkFile = store_.ReadOwnFile(kLinkFileName, kMaxLinkFileBytes);
        links_ = LinkTable(ParseLinkFile(linkFile ? *linkFile : std::string()), parameters_.phone);
        cards_ = LoadCards(store_);
        // PhoneToPc appends at most one card per record, so the vector does not reallocate during
        // the passes.
        cards_.reserve(cards_.size() + toPc.size());
        const int mode = parameters_.mode;
        total_ = 0;
        // With 3 cards and 2 records the total is 3 in mode 0, 2 in mode 1 and 5 in mode 2.
        if (mode != 1) {
            total_ += static_cast<int>(cards_.size());
        }
        if (mode != 0) {
            total_ += static_cast<int>(toPc.size());
        }
        CardIndex index(cards_, links_);
        // Needs the index to look up cards, and must precede the first Find so that the passes see
        // the adopted links.
        AdoptOlderLinks(index, phoneMemory, toPc);
        bool going = true;
        if (mode != 1) {
            going = PcToPhone(index, phoneMemory);
            index.Unclaim();
        }
        if (going && mode != 0) {
            going = PhoneToPc(index, toPc);
        }
        // Also reached after a stop, so the cards handled so far keep their links. The link file
        // joins the batch and must do so before Commit.
        if (links_.Changed() && !writes_.WriteOwnFile(kLinkFileName, links_.Text())) {
            failed_ = true;
        }
        if (!writes_.Commit()) {
            failed_ = true;
        }
        if (going) {
            // A count of total + 1 tells the caller of a failure, while the return value stays
            // true. The callback's answer is ignored, as nothing is left to stop.
            Report(failed_ ? total_ + 1 : total_);
        }
        return going;
    }

  private:
    void AdoptOlderLinks(const CardIndex& index,
                         const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
                         const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc) {
        std::unordered_map<std::uint64_t, const F*> phoneById;
        for (const auto* records : {&phoneMemory, &toPc}) {
            for (const auto& record : *records) {
                if (record->contact != nullptr) {
                    // The first record of an id stays, so one from phoneMemory goes before one
                    // from toPc.
                    phoneById.emplace(record->contact->GetId(), record.get());
                }
            }
        }
        links_.AdoptOlderLinks(
            [&](std::uint64_t id) {
                const auto found = phoneById.find(id);
                return found == phoneById.end() ? nullptr : found->second;
            },
            [&](const std::string& uid) { return index.RecordOfUid(uid); });
    }

    bool PcToPhone(CardIndex& index, const std::vector<std::unique_ptr<TSyncPhoneBook>>& phone) {
        std::vector<const TSyncPhoneBook*> pairs(cards_.size(), nullptr);
        // All phone records are matched before any card is sent; otherwise a card could be created
        // on the phone although a later record matches it.
        for (const auto& record : phone) {
            const std::size_t found = index.Find(*record);
            if (found != kNoCard) {
                cards_[found].claimed = true;
                pairs[found] = record.get();
            }
        }
        const bool pcWins = parameters_.mode == 0 || parameters_.base == 1;
        const std::size_t count = cards_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (pairs[i] != nullptr) {
                Link(*pairs[i], cards_[i].uid);
                if (auto update = UpdateForPhone(cards_[i].record, *pairs[i], pcWins)) {
                    // The callback stands before failed_ in the expression, so an earlier failure
                    // does not skip it. A missing callback counts as a failure.
                    failed_ =
                        (callbacks_.update ? callbacks_.update(update.get()) : 0) == 0 || failed_;
                }
            } else {
                TSyncPhoneBook created = cards_[i].record;
                created.contact = nullptr;
                const int done = callbacks_.create ? callbacks_.create(&created) : 0;
                failed_ = failed_ || done == 0;
                // A link needs the id of the contact that the callback has put into the record.
                if (done != 0 && created.contact != nullptr) {
                    Link(created, cards_[i].uid);
                    cards_[i].claimed = true;
                }
            }
            if (!Step()) {
                return false;
            }
        }
        return true;
    }

    bool PhoneToPc(CardIndex& index, const std::vector<std::unique_ptr<TSyncPhoneBook>>& phone) {
        // In a two-way run a base other than 0 or 1 lets neither side win, and only gaps are
        // filled.
        const bool phoneWins = parameters_.mode == 1 || parameters_.base == 0;
        for (const auto& record : phone) {
            std::size_t found = index.Find(*record);
            if (found == kNoCard) {
                Card card;
                card.uid = store_.NewId();
                card.onDisk = false;
                cards_.push_back(std::move(card));
                found = cards_.size() - 1;
                index.Add(found);
                Write(found, MergeIntoCard(TSyncPhoneBook{}, *record, true));
            } else {
                TSyncPhoneBook merged = MergeIntoCard(cards_[found].record, *record, phoneWins);
                // An unchanged card is not written, so a repeated run leaves its file untouched.
                if (!SameContent(merged, cards_[found].record)) {
                    Write(found, merged);
                }
            }
            cards_[found].claimed = true;
            Link(*record, cards_[found].uid);
            if (!Step()) {
                return false;
            }
        }
        return true;
    }

    // A new card, or the card on disk changed in place to hold the record.
    void Write(std::size_t index, const TSyncPhoneBook& record) {
        Card& card = cards_[index];
        std::string text;
        if (!card.onDisk) {
            text = NewCardText(record);
        } else {
            // The file's own text is the starting point, so that lines the record has no field for
            // survive the change.
            const auto bytes = store_.Read(card.uid, kMaxCardBytes);
            if (!bytes || !UpdateCardText(*bytes, record, text)) {
                failed_ = true;
                return;
            }
        }
        if (!text.empty() && writes_.Write(card.uid, text)) {
            // Updated only once the batch has taken the write, so the record does not run ahead of
            // it.
            card.record = record;
            card.onDisk = true;
        } else {
            failed_ = true;
        }
    }

    void Link(const TSyncPhoneBook& phone, const std::string& uid) {
        if (phone.contact != nullptr) {
            links_.Link(phone.contact->GetId(), uid);
        }
    }

    // Counts one contact; the last one is reported by the final report.
    bool Step() {
        ++done_;
        // With a total of 3 this reports 1 and 2; the third contact is left to Execute, which also
        // knows whether the run failed.
        return done_ >= total_ || Report(done_);
    }

    bool Report(int done) { return !callbacks_.count || callbacks_.count(total_, done) == 0; }

    vexa::pim::PimFolderStore store_;
    vexa::pim::PimWriteBatch writes_;
    SyncParameters parameters_;
    // Held by reference, so the caller's callbacks must outlive the Run.
    const SyncCallbacks& callbacks_;
    LinkTable links_;
    std::vector<Card> cards_;
    int total_ = 0;
    int done_ = 0;
    bool failed_ = false;
};

}  // namespace

bool RunSync(const std::string& folder, const SyncParameters& parameters,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc,
             const SyncCallbacks& callbacks) {
    return Run(folder, parameters, callbacks).Execute(phoneMemory, toPc);
}

}  // namespace merrow
