#pragma once

#include "books/entity_list_core.h"
#include "books/party_delete_texts.h"
#include "models/records/party.h"
#include "notifications/highlight_info.h"
#include "utils/json_utils.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/entity_list_page.h"
#include "views/parties/party_list_model.h"
#include "views/records/list_screen_opener.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PartyCardDelegate;

// What one list of parties (customers, suppliers, employees) says and which repository calls it
// makes; the page is the same for all of them.
struct PartyListConfig {
    EntityListPage::Look look;
    MaterialSwatch colour;
    QString objectName;  // "supplierScreen"
    QString entityType;  // of the tint and the detail dialog: "supplier"
    QString typeLabel;   // the detail dialog's title: "供应商"
    PartyDeleteTexts deleteTexts;
    QString addedText;   // "供应商添加成功"
    QString updatedText; // "供应商更新成功"
    // The failure texts; a failure other than an ApiError shows as the text + ": " + its own.
    QString loadFailure;   // "获取供应商列表失败"
    QString addFailure;    // "添加供应商失败"
    QString updateFailure; // "更新供应商失败"
    QString deleteFailure; // "删除供应商失败"

    // The repository calls, each holding its repository for as long as a call runs.
    // A page of the whole list (PartyRepository::_listPage).
    std::function<QCoro::Task<PaginatedResponse<Party>>(int page, int pageSize)> getPage;
    std::function<QCoro::Task<Party>(PartyBody)> create;
    // The party as the edit form was opened with it, and what was entered.
    std::function<QCoro::Task<Party>(Party opened, PartyBody)> update;
    // The party as the list showed it and the related records its question counted (none when
    // they could not be read).
    std::function<QCoro::Task<>(Party shown, std::optional<RelatedRecordCounts> counted)> remove;
    std::function<QCoro::Task<RelatedRecordCounts>(qint64)> relatedRecords;
    // The party as stored now, read when its detail opens.
    std::function<QCoro::Task<Party>(qint64)> get;
};

// The dialogs a party list opens, replaceable so tests can give their answers.
struct PartyListOpeners {
    // The delete confirmation and the error dialog.
    ListScreenOpener list;
    // The add or edit dialog, which runs `save` with what was entered before it closes:
    // {"name", "note" or null}, or none when it was left.
    std::function<QCoro::Task<std::optional<Json>>(QWidget *context, std::optional<Json> party, RecordSave save)>
        partyDialog;
};

// Every party of the current workspace, shown while its pages come in and then searched, filtered, sorted and
// indexed by pinyin letter by the entity-list page. Adds, edits and deletes parties through the
// configured repository calls and tints the ones other members of a server workspace created or
// changed. A list gives its texts and calls (`PartyListConfig`) and the actions of its detail
// dialog (`_showDetailDialog`).
class PartyListPage : public EntityListPage {
    Q_OBJECT
public:
    ~PartyListPage() override;

    // Loads the parties and the tint together; a refresh keeps the rows on screen meanwhile.
    QCoro::Task<> fetchParties(bool isRefresh = false);
    // Rebuilds the shown rows, the letter index and the filter flag from the loaded parties.
    void filterParties();
    QCoro::Task<> addParty();
    QCoro::Task<> editParty(Party party);
    QCoro::Task<> deleteParty(Party party);
    void showErrorDialog(const QString &message) override;

    const QList<Party> &parties() const { return _parties; }
    const QList<Party> &filteredParties() const { return _filteredParties; }
    const HighlightInfo &highlightInfo() const { return _highlightInfo; }
    PartyCardDelegate *delegate() const { return _delegate; }

protected:
    // Takes over `model` and `delegate`; starts the first load.
    PartyListPage(PartyListConfig config, PartyListOpeners openers, PartyListModel *model, PartyCardDelegate *delegate,
                  QWidget *parent);

    // A card was tapped outside its buttons.
    virtual void _showDetailDialog(const Party &party) = 0;
    // Opens the detail dialog of `party` with the list's `actions`.
    void openDetailDialog(const Party &party, QList<EntityActionButton> actions);

    void _filterRows() override { filterParties(); }
    void _reorderRows() override;
    int shownRowCount() const override { return int(_filteredParties.size()); }
    QString shownRowName(int row) const override { return _filteredParties.at(row).name; }
    bool hasLoadedRows() const override { return !_parties.isEmpty(); }
    void _refresh() override;
    void _addPressed() override;
    void _deleteModeChanged(bool on) override;
    void _startReload() override;
    QCoro::Task<> _reload() override;

    const PartyListConfig _config;

private:
    // Shows the records of the pages in so far, unless the load has ended or another started.
    QCoro::Task<> _showPartiesSoFar(quint64 load, std::shared_ptr<PagesSoFar<Party>> state);
    // Swaps in the records of a load (all of them when `complete`) and what the pass made of
    // them for the order and filter it was given.
    void _takeLoad(QList<Party> items, SortedLoad<Party> sorted, const QString &field, bool ascending,
                   const EntityFilter &filter, bool complete);
    // Hands the rows of a filter pass to the model and the page.
    void _showParties(ShownRows<Party> shown, bool activeFilter);
    // The loaded party `id`; none when the list does not hold it.
    std::optional<Party> _listedParty(qint64 id) const;

    PartyListOpeners _openers;
    QList<Party> _parties;
    QList<Party> _filteredParties;
    HighlightInfo _highlightInfo = HighlightInfo::empty();
    // `_parties` in the current order, with their search texts.
    SortedEntities<Party> _sortedParties{partySearchTexts};

    PartyListModel *_model;
    PartyCardDelegate *_delegate;
};
