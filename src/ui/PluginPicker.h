#pragma once

#include "host/PluginInfo.h"

#include "ui/NamedComboBox.h"

#include <functional>
#include <string>
#include <vector>

namespace tessiro {

// The plug-in menu of a slot row: empty, EXT IN, and the catalogue, plus "Plug-in unavailable"
// while the slot names a plug-in that is not installed. Entries that can never load are shown
// disabled, with the reason as their tooltip.
class PluginPicker : public NamedComboBox {
public:
    explicit PluginPicker(QWidget* parent = nullptr);

    // Shows the selection among the plug-ins. The menu is rebuilt only when the selection or the
    // catalogue's identifiers changed: the row redraws many times a second, the menu may hold
    // hundreds of entries.
    void show(const std::string& selection, const std::vector<PluginInfo>& plugins);
    // Called with the chosen entry's identifier.
    std::function<void(const std::string&)> onChange;

    std::string selectedTag() const;
    int rebuilds() const { return rebuilds_; }

private:
    std::string selection_;
    std::vector<std::string> ids_; // and the reasons of the entries that cannot load
    bool built_ = false;
    int rebuilds_ = 0;
};

} // namespace tessiro
