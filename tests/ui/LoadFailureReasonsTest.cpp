#include "integration/lv2/Lv2TestSupport.h"
#include "ui/PluginPicker.h"
#include "ui/StatusIcon.h"
#include "ui/UiFixture.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Debian's so-synth-lv2 and foo-yc20 (scripts/install-deps.sh), which can never load here:
// so-synth's library needs a symbol nothing defines, foo-yc20 the obsolete event extension.
constexpr const char* soSynthUri = "urn:50m30n3:plugins:SO-404";
constexpr const char* fooYc20Uri = "http://studionumbersix.com/foo/lv2/yc20";

class LoadFailureReasonsUi : public UiFixture {
protected:
    LoadFailureReasonsUi() { pluginHost = &sharedHost(); }

    const PluginInfo* entry(const std::string& uri) {
        for (const auto& p : h().plugins.get()) {
            if (p.componentDescription.uri == uri) return &p;
        }
        return nullptr;
    }
    // Instantiation runs on worker threads and the retry in a process of its own: waits
    // (bounded) until no slot is loading any more.
    bool settled() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            loop.runPending();
            settle();
            bool loading = false;
            for (const auto& s : h().slots())
                loading |= s->status.get().kind == SlotStatus::Kind::loading;
            if (!loading) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    StatusIcon& statusIcon(int slot) { return *row(slot).findChild<StatusIcon*>(); }
    // The picker's entry for `uri`: its text, whether it can be chosen, its tooltip.
    struct Offered {
        QString text;
        bool enabled = false;
        QString tooltip;
    };
    std::optional<Offered> offered(int slot, const std::string& uri) {
        const PluginInfo* p = entry(uri);
        if (!p) return std::nullopt;
        PluginPicker& picker = *row(slot).pluginPicker();
        const int at = picker.findData(QString::fromStdString(p->id));
        auto* items = qobject_cast<QStandardItemModel*>(picker.model());
        if (at < 0 || !items) return std::nullopt;
        return Offered{picker.itemText(at), items->item(at)->isEnabled(),
                       picker.itemData(at, Qt::ToolTipRole).toString()};
    }
};

} // namespace

TEST_F(LoadFailureReasonsUi, soSynthAndFooYc20ShowTheirOwnReasonsAndAreOfferedAsUnavailable) {
    show();
    ASSERT_TRUE(entry(soSynthUri) && entry(fooYc20Uri))
        << "install so-synth-lv2 and foo-yc20 with scripts/install-deps.sh";

    // foo-yc20 is known unusable from its description alone; so-synth not yet.
    const std::string fooReason = "The plug-in needs the LV2 feature "
                                  "http://lv2plug.in/ns/ext/event, which Tessiro does not offer";
    EXPECT_EQ(entry(fooYc20Uri)->unavailableReason, fooReason);
    EXPECT_EQ(entry(soSynthUri)->unavailableReason, "");
    auto foo = offered(0, fooYc20Uri);
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->text, "Sampo Savolainen: Foo YC20 Organ (unavailable)");
    EXPECT_FALSE(foo->enabled);
    EXPECT_EQ(foo->tooltip.toStdString(), fooReason);
    ASSERT_TRUE(offered(0, soSynthUri));
    EXPECT_TRUE(offered(0, soSynthUri)->enabled);

    // Both in slots, as a setup from another machine would have them.
    h().slot(0).setPluginID(entry(soSynthUri)->id);
    h().slot(1).setPluginID(entry(fooYc20Uri)->id);
    h().start();
    ASSERT_TRUE(settled());

    // Each slot tells its own reason, in its status tooltip and in the diagnostic line; the
    // retry in a process of its own fails for the same reason, which is told once.
    const std::string soReason = "The plug-in's library cannot be opened: "
                                 "/usr/lib/lv2/so-synth.lv2/libsosynth.so: undefined symbol: ";
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const SlotStatus status = h().slot(slot).status.get();
        ASSERT_EQ(status.kind, SlotStatus::Kind::failed);
        if (slot == 0) {
            EXPECT_TRUE(status.text.starts_with(soReason)) << status.text;
        } else {
            EXPECT_EQ(status.text, fooReason);
        }
        EXPECT_EQ(row(slot).statusIcon()->toolTip().toStdString(), status.text);
        EXPECT_TRUE(logged("Slot " + std::to_string(slot + 1) + ": błąd ładowania " + status.text))
            << status.text;
        EXPECT_TRUE(logged("Slot " + std::to_string(slot + 1) +
                           ": w procesie się nie udało, próba poza procesem…"));
    }

    // After its failed load so-synth is offered as unavailable too, with the library's reason.
    auto so = offered(0, soSynthUri);
    ASSERT_TRUE(so);
    EXPECT_FALSE(so->enabled);
    EXPECT_TRUE(so->text.endsWith(" (unavailable)")) << so->text.toStdString();
    EXPECT_EQ(so->tooltip.toStdString(), h().slot(0).status.get().text);
    EXPECT_FALSE(offered(1, soSynthUri)->enabled);
}
