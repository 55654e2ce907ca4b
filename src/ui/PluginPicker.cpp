#include "ui/PluginPicker.h"

#include "platform/SharedTypes.h"
#include "ui/QtStrings.h"
#include "ui/UiTexts.h"

#include <QStandardItemModel>

#include <algorithm>

namespace tessiro {

PluginPicker::PluginPicker(QWidget* parent) : NamedComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaxVisibleItems(24);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onChange && index >= 0) onChange(itemData(index).toString().toStdString());
    });
}

std::string PluginPicker::selectedTag() const {
    return currentData().toString().toStdString();
}

void PluginPicker::show(const std::string& selection, const std::vector<PluginInfo>& plugins) {
    std::vector<std::string> ids;
    ids.reserve(plugins.size());
    for (const auto& p : plugins) {
        ids.push_back(p.id);
        if (!p.unavailableReason.empty()) ids.push_back(p.unavailableReason);
    }
    if (built_ && selection == selection_ && ids == ids_) return;
    built_ = true;
    selection_ = selection;
    ids_ = std::move(ids);
    ++rebuilds_;

    QSignalBlocker quiet(this);
    clear();
    addItem(qs(uiTexts::emptyEntry), QString());
    addItem(QStringLiteral("EXT IN – ") + qs(uiTexts::extInEntry),
            QString::fromUtf8(extInPluginID.data(), qsizetype(extInPluginID.size())));
    insertSeparator(count());
    bool installed = std::any_of(plugins.begin(), plugins.end(),
                                 [&](const PluginInfo& p) { return p.id == selection; });
    if (!selection.empty() && selection != extInPluginID && !installed) {
        addItem(qs(uiTexts::pluginUnavailable), qs(selection));
    }
    auto* items = qobject_cast<QStandardItemModel*>(model());
    for (const auto& p : plugins) {
        if (p.unavailableReason.empty()) {
            addItem(qs(p.name), qs(p.id));
            continue;
        }
        addItem(qs(p.name) + qs(uiTexts::cannotLoadMark), qs(p.id));
        setItemData(count() - 1, qs(p.unavailableReason), Qt::ToolTipRole);
        if (items) items->item(count() - 1)->setEnabled(false);
    }
    setCurrentIndex(findData(qs(selection)));
}

} // namespace tessiro
