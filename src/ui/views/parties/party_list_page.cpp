/*
 * Loads the parties in pages, shows them sorted and filtered, and runs adds, edits and deletes
 * through the configured calls. A load sorts off the UI thread and ends in _takeLoad, which swaps
 * in the lists and reaches the model through _showParties; a new search goes through filterParties
 * over the rows already sorted. The load and edit coroutines can outlast the page, so after a wait
 * they test the guard before touching members. Card clicks arrive as model rows and are looked up
 * in _filteredParties, so both must hold the same rows in the same order.
 */
#include "views/parties/party_list_page.h"

#include "repositories/stale_edit.h"
#include "views/parties/party_dialog.h"

#include "app/page_guard.h"
#include "feedback/screen_action.h"
#include "repositories/stale_edit.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/when_all.h"
#include "views/parties/party_card_delegate.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QCoroFuture>

namespace {

// The body of a create or update from the dialog's result. `previousNote` is the edited
// party's note: an emptied note is then sent as "" so the stored one is cleared, while a
// note that was and stays empty is left out.
PartyBody bodyFrom(const Json &result, const std::optional<std::optional<QString>> &previousNote) {
    PartyBody body;
    body.name = JsonUtils::optString(result, {"name"}).value_or(QString());
    std::optional<QString> note = JsonUtils::optString(result, {"note"});
    if (note && note->isEmpty())
        note.reset();
    // The outer optional is absent for an add, the inner one for a party that had no note. So
    // "old" emptied gives "", while an absent or "" note left empty stays unset.
    if (!note && previousNote && previousNote->has_value() && !(*previousNote)->isEmpty())
        note = QString();
    body.note = std::move(note);
    return body;
}

QString withColon(const QString &failure) { return failure + QStringLiteral(": "); }

} // namespace

// The base reads `config` before it is moved from, since bases are initialised ahead of members.
PartyListPage::PartyListPage(PartyListConfig config, PartyListOpeners openers, PartyListModel *model,
                             PartyCardDelegate *delegate, QWidget *parent)
    : EntityListPage(config.look, config.colour, model, delegate, parent), _config(std::move(config)),
      _openers(std::move(openers)), _model(model), _delegate(delegate) {
    setObjectName(_config.objectName);
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        // One write at a time: the count's place says that one is on its way.
        if (_saving || index.row() >= _filteredParties.size())
            return;
        // Copied, and taken by value by the coroutines, so a reload that replaces the rows while a
        // dialog is open does not change which party is written.
        const Party party = _filteredParties.at(index.row());
        if (name == QLatin1String("edit"))
            detached(editParty(party), withColon(_config.updateFailure));
        else if (name == QLatin1String("delete"))
            detached(deleteParty(party), withColon(_config.deleteFailure));
    });
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        if (index.row() < _filteredParties.size())
            _showDetailDialog(_filteredParties.at(index.row()));
    });
    updateBody();
    detached(fetchParties(), withColon(_config.loadFailure));
}

PartyListPage::~PartyListPage() = default;

void PartyListPage::_deleteModeChanged(bool on) { _delegate->setDeleteMode(on); }

void PartyListPage::_addPressed() { detached(addParty(), withColon(_config.addFailure)); }

// Only the order of the loaded parties changes here; the rows on screen follow once filterParties
// runs.
void PartyListPage::_reorderRows() { _sortedParties.setOrder(_sortField, _sortAscending, _sortKeys); }

// --- loading ---------------------------------------------------------------------------

QCoro::Task<> PartyListPage::fetchParties(bool isRefresh) {
    // The number tells this load from later ones: once isCurrentLoad denies it, its results are
    // dropped and the newer load fills the list.
    const quint64 load = startLoad(isRefresh);
    const PageGuard self(this);
    // The calls and texts are copied out of _config so that the lambdas below need no member of
    // the page for them after a wait.
    const auto getPage = _config.getPage;
    const QString entityType = _config.entityType;
    const QString failurePrefix = withColon(_config.loadFailure);
    const ScreenActionOptions options = loadOptions(load, isRefresh, _config.loadFailure);
    // Kept in a named local until the action has ended: a lambda coroutine reads its captures from
    // the closure, which therefore has to outlive every suspension.
    const std::function<QCoro::Task<>()> fetch = [this, self, load, getPage, entityType,
                                                  failurePrefix]() -> QCoro::Task<> {
        const int pageSize = shownPageSize();
        // Read as every list shown while it comes in: where a server serves pages, a small first
        // page shows the first rows at once and the rest follows in large pages. The parties'
        // server form has no pages (its first page is the whole list), so there it is one request.
        const int firstPageSize = shownFirstPageSize();
        auto readPage = [getPage](int page, int size) { return getPage(page, size); };
        auto state = std::make_shared<PagesSoFar<Party>>();
        auto onPage = [this, self, load, state, failurePrefix](const AllRecords<Party> &all) {
            const std::function<QCoro::Task<>()> pass = [this, load, state] { return _showPartiesSoFar(load, state); };
            return takePageSoFar(this, self, load, state, all, pass, failurePrefix);
        };
        // The pages and the tint are awaited together, so the final pass has both. Meanwhile
        // onPage shows the parties that are already in.
        auto [all, highlight] = co_await endingPagesSoFar(
            state, whenAll(readAllPagesShowingFirst(readPage, firstPageSize, pageSize, onPage), loadHighlight(entityType)));
        // The guard comes first because isCurrentLoad is itself a member call on a page that may
        // be gone.
        if (!self || !isCurrentLoad(load))
            co_return;
        // Order and filter are copied before the wait, as the user can change them during the
        // sort. _takeLoad compares the copies with the current choice to see whether the result
        // still fits.
        const QString field = _sortField;
        const bool ascending = _sortAscending;
        const EntityFilter filter = currentFilter();
        SortedLoad<Party> sorted =
            co_await sortOffThread(_sortedParties, all.items, field, ascending, _sortKeys, filter);
        if (!self || !isCurrentLoad(load))
            co_return;
        // Without a highlight the tint from an earlier load stays.
        if (highlight) {
            _highlightInfo = std::move(*highlight);
            _model->setHighlight(_highlightInfo);
        }
        _takeLoad(std::move(all.items), std::move(sorted), field, ascending, filter, true);
    };
    co_await runScreenAction(this, options, fetch);
}

// An intermediate pass over the pages so far. It goes the same way as the final one but ends in
// _takeLoad with `complete` false and leaves the tint alone.
QCoro::Task<> PartyListPage::_showPartiesSoFar(quint64 load, std::shared_ptr<PagesSoFar<Party>> state) {
    const QString field = _sortField;
    const bool ascending = _sortAscending;
    const EntityFilter filter = currentFilter();
    std::optional<SortedLoad<Party>> sorted =
        co_await sortPagesSoFar(load, state, _sortedParties, field, ascending, filter);
    if (!sorted)
        co_return;
    // Read in a statement of its own: the next call moves from `*sorted`, and its arguments have
    // no fixed order of evaluation.
    QList<Party> items = sorted->sorted.loaded();
    _takeLoad(std::move(items), std::move(*sorted), field, ascending, filter, false);
}

void PartyListPage::_takeLoad(QList<Party> items, SortedLoad<Party> sorted, const QString &field, bool ascending,
                              const EntityFilter &filter, bool complete) {
    // The old lists are moved out together, so destroying them does not hold up the UI thread.
    // _filteredParties is refilled further down, as each branch ends in _showParties, directly or
    // through filterParties.
    releaseOffThread(std::make_tuple(std::move(_parties), std::move(_sortedParties), std::move(_sortKeys),
                                     std::move(_filteredParties)));
    _parties = std::move(items);
    _sortedParties = std::move(sorted.sorted);
    _sortKeys = std::move(sorted.keys);
    // A sort or search chosen while the pass ran.
    if (field != _sortField || ascending != _sortAscending) {
        // For example, a pass sorted by name finishes after the user picked another field: its
        // rows are put in the new order and filtered again. If only the search changed, the order
        // still holds and filtering is enough. If neither changed, the rows the pass prepared are
        // shown as they are.
        _reorderRows();
        filterParties();
    } else if (filter != currentFilter()) {
        filterParties();
    } else {
        // The letter index offers letters of the whole list only.
        if (!complete)
            sorted.shown.index = LetterIndex{};
        _showParties(std::move(sorted.shown), filter.isActive());
    }
}

void PartyListPage::_startReload() { detached(fetchParties(), withColon(_config.loadFailure)); }

QCoro::Task<> PartyListPage::_reload() { return fetchParties(); }

void PartyListPage::_refresh() { detached(fetchParties(true), withColon(_config.loadFailure)); }

// --- filtering, order and letters -----------------------------------------------------

void PartyListPage::filterParties() {
    const EntityFilter filter = currentFilter();
    // Filtering the sorted rows keeps their order: the same rows as sorting the filtered ones.
    _showParties(shownRowsOf(_sortedParties, _sortKeys, _sortField, filter), filter.isActive());
}

void PartyListPage::_showParties(ShownRows<Party> shown, bool activeFilter) {
    // The page and the model get the same list, which keeps row numbers from the delegate valid as
    // indexes here. showRows comes last, when both already hold the new rows.
    _filteredParties = std::move(shown.rows);
    _model->setRows(_filteredParties, std::move(shown.headings));
    showRows(std::move(shown.index), activeFilter);
}

// --- writes ----------------------------------------------------------------------------

QCoro::Task<> PartyListPage::addParty() {
    const auto create = _config.create;
    const QString done = _config.addedText;
    const std::function<QCoro::Task<QString>(Json)> write = [create, done](Json result) -> QCoro::Task<QString> {
        // With no previous note, an empty one is left out of the body instead of being sent as "".
        co_await create(bodyFrom(result, std::nullopt));
        co_return done;
    };
    // The dialog saves before it closes, and stays open with what was typed when that fails.
    const RecordSave save = dialogSave(_config.addFailure, write);
    // The dialog's result is not needed here: `save` has already written the party by the time the
    // dialog closes with one.
    const std::function<QCoro::Task<>()> add = [this, save]() -> QCoro::Task<> {
        co_await _openers.partyDialog(this, std::nullopt, save);
    };
    co_await runAdd(add);
}

// Each turn of the loop opens the form once. `opened` is the party that changes are measured
// against and that `update` receives; `shown` is what the form displays, which from the second
// turn on also carries the refusal and the restored keys.
QCoro::Task<> PartyListPage::editParty(Party party) {
    const PageGuard self(this);
    const auto update = _config.update;
    const QString done = _config.updatedText;
    Party opened = party;
    Json shown = party.toJson();
    for (;;) {
        // A save another member's change refused keeps what was entered: the form opens again
        // over the party as reloaded, with the user's own changes put back and marked, and the
        // refusal said at its top.
        const auto refused = std::make_shared<std::optional<Json>>();
        // Both holders are new in each turn and filled only by a refusal because the party was
        // changed, so a form left without one ends the loop.
        const auto refusal = std::make_shared<QString>();
        const std::function<QCoro::Task<QString>(Json)> write = [update, opened, done, refused,
                                                                 refusal](Json result) -> QCoro::Task<QString> {
            try {
                co_await update(opened, bodyFrom(result, opened.note));
            } catch (const ApiError &e) {
                if (StaleEdit::isChanged(e)) {
                    *refused = result;
                    *refusal = StaleEdit::userText(e);
                }
                // Thrown on, because the entry is only noted here; the save itself still has to
                // count as failed.
                throw;
            }
            co_return done;
        };
        // Reopening builds on the reloaded party, so it is offered only while the list still holds
        // that id.
        const std::function<bool(const ApiError &)> reopens = [this, id = opened.id](const ApiError &e) {
            return StaleEdit::isChanged(e) && _listedParty(id).has_value();
        };
        const RecordSave save = dialogSave(_config.updateFailure, write, {}, reopens);
        co_await _openers.partyDialog(this, shown, save);
        if (!self || !*refused)
            co_return;
        const std::optional<Party> reloaded = _listedParty(opened.id);
        if (!reloaded)
            co_return;
        const Json &entered = **refused;
        // Starts from the reloaded party and puts back only what the user changed. Opened as name
        // "A" and note "x", entered as "B" and "x", reloaded as "A" and "y": the form shows "B"
        // and "y" with only the name marked.
        shown = reloaded->toJson();
        shown[PartyDialog::kRefusalKey] = JsonUtils::toStd(*refusal);
        Json restored = Json::array();
        const QString name = JsonUtils::optString(entered, {"name"}).value_or(QString());
        // The dialog returns trimmed text, so the opened name is trimmed as well; otherwise a
        // stored "A " would count as changed by the user.
        if (name != opened.name.trimmed()) {
            shown["name"] = JsonUtils::toStd(name);
            restored.push_back("name");
        }
        // A null note and an empty one compare as equal, so a party without a note is not marked
        // when the field was left empty.
        const QString note = JsonUtils::optString(entered, {"note"}).value_or(QString());
        if (note != opened.note.value_or(QString()).trimmed()) {
            shown["note"] = JsonUtils::toStd(note);
            restored.push_back("note");
        }
        shown[PartyDialog::kRestoredKey] = restored;
        // The next save and the next comparison are based on the reloaded party, not on the one
        // that was refused.
        opened = *reloaded;
    }
}

QCoro::Task<> PartyListPage::deleteParty(Party party) {
    struct Counted {
        RelatedRecordCounts counts;
        std::optional<qint64> total; // none while unread
    };
    // Shared because the question's callbacks run at different times: `count` fills it, and the
    // texts, the warning and the removal read it.
    const auto counted = std::make_shared<Counted>();
    const auto relatedRecords = _config.relatedRecords;
    const auto remove = _config.remove;
    const PartyDeleteTexts texts = _config.deleteTexts;
    DeleteQuestion question;
    question.opener = _openers.list;
    question.count = [counted, relatedRecords, id = party.id]() -> QCoro::Task<> {
        *counted = Counted();
        counted->counts = co_await relatedRecords(id);
        // Set only after the read succeeded. A failed read leaves it absent, which is different
        // from 0, a party known to have no related records.
        counted->total = counted->counts.total();
    };
    question.text = [counted, texts, name = party.name](const std::optional<QString> &failureLine) {
        if (!failureLine)
            return partyDeleteMessage(texts, name, counted->counts);
        // With the counts unread, the message is built from empty counts, followed by the failure
        // and a sentence on what would happen to records that may exist. The three-argument arg
        // fills all places in one pass, so a "%1" inside a text is not replaced again.
        return partyDeleteMessage(texts, name, RelatedRecordCounts()) + *failureLine +
               QStringLiteral("\n删除后，如有记录指向该%1，这些记录的%2将显示为%3。")
                   .arg(texts.noun, texts.role,
                        texts.shownAs.isEmpty() ? QStringLiteral("\"%1\"").arg(texts.unknownName) : texts.shownAs);
    };
    question.warns = [counted] { return counted->total.value_or(0) > 0; };
    // An unread count names no number of records in the success text.
    question.doneText = [counted, texts, name = party.name] { return partyDeletedText(texts, name, counted->total.value_or(0)); };
    question.remove = [counted, remove, party]() -> QCoro::Task<> {
        // Unread counts are passed as none, not as zeros, so the call can tell the two apart.
        co_await remove(party, counted->total ? std::optional(counted->counts) : std::nullopt);
    };
    question.failureText = _config.deleteFailure;
    question.refresh = []() -> QCoro::Task<bool> { co_return true; };
    co_await askAndDelete(std::move(question));
}

// Returns a copy, which stays valid when a later load replaces _parties.
std::optional<Party> PartyListPage::_listedParty(qint64 id) const {
    for (const Party &p : _parties)
        if (p.id == id)
            return p;
    return std::nullopt;
}

void PartyListPage::showErrorDialog(const QString &message) {
    if (PageGuard(this))
        _openers.list.showError(this, message);
}

namespace {
// A free coroutine with parameters by value: they are kept in its own frame, so the read does not
// depend on the closure that started it.
QCoro::Task<std::optional<DetailRecord>> partyDetailNow(std::function<QCoro::Task<Party>(qint64)> get, qint64 id) {
    const Party now = co_await get(id);
    co_return DetailRecord{now.name, now.toJson()};
}
} // namespace

void PartyListPage::openDetailDialog(const Party &party, QList<EntityActionButton> actions) {
    DetailRead readNow;
    // Without a configured `get` the reader stays empty, and the dialog has only the party as
    // listed.
    if (const auto get = _config.get)
        readNow = [get, id = party.id] { return partyDetailNow(get, id); };
    EntityDetailDialog::open(_config.entityType, _config.typeLabel, party.id, party.name, party.toJson(),
                             _config.colour, std::move(actions), this, std::move(readNow));
}
