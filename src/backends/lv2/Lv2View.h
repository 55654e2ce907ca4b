#pragma once

#include "backends/lv2/Lv2Editor.h"
#include "platform/PluginEditor.h"
#include "util/RateGate.h"

#include <lv2/data-access/data-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessiro {

class Lv2Instance;

// A plug-in's own X11 editor, hosted by suil inside a native window of ours. Main thread.
class Lv2View final : public PluginView {
public:
    // Null when suil cannot make the editor.
    static std::unique_ptr<Lv2View> create(Lv2Instance& instance, Lv2Editor& editor,
                                           const Lv2Editor::ViewDescription& description,
                                           std::uintptr_t parent, EditorCallbacks callbacks);
    ~Lv2View() override;

    ViewSize preferredSize() const override { return size_; }
    std::uintptr_t nativeWindow() const override;
    void idle() override;

private:
    Lv2View(Lv2Instance& instance, Lv2Editor& editor, EditorCallbacks callbacks);
    // Hands the editor what the plug-in wrote to its atom outputs, at most 30 times a second.
    void tellMessages();

    // Sends every control value that differs from what the editor was last told.
    void tellControls();
    static void write(SuilController controller, uint32_t portIndex, uint32_t bufferSize,
                      uint32_t protocol, const void* buffer);
    static uint32_t portIndex(SuilController controller, const char* symbol);
    static int resize(LV2UI_Feature_Handle handle, int width, int height);

    Lv2Instance& instance_;
    Lv2Editor& editor_;
    EditorCallbacks callbacks_;
    RateGate messageGate_{30};
    std::uint32_t eventTransfer_;
    std::uint32_t objectType_;
    std::uint32_t patchGet_;
    ViewSize size_;
    SuilHost* host_ = nullptr;
    SuilInstance* ui_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;

    float sampleRate_;
    float updateRate_ = 1000.0f / 30.0f;
    std::array<LV2_Options_Option, 3> options_{};
    LV2UI_Resize resizeFeature_{};
    LV2_Extension_Data_Feature dataAccess_{};
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> featureList_;
    std::vector<float> told_; // by port index: the value the editor last saw; NaN when never
};

} // namespace tessiro
