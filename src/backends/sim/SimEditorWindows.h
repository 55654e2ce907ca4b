#pragma once

#include "platform/EditorWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

// Plug-in windows that only remember what was asked of them. A test gives the size the next
// window's view asks for, and plays the view changing its size through `resizeView`.
class SimEditorWindows final : public EditorWindows {
public:
    struct Record {
        std::string title;
        PluginEditor* editor = nullptr;
        ViewSize content;
        int offset = -1;
        bool visible = false;
        bool open = true; // false once the host closed it for good
        int shows = 0;
        int topLeftKeepingResizes = 0;
        EditorCallbacks callbacks;
    };

    std::unique_ptr<EditorWindow> create(const std::string& title, PluginEditor* editor,
                                         EditorCallbacks callbacks) override {
        auto record = std::make_shared<Record>();
        record->title = title;
        record->editor = editor;
        record->callbacks = std::move(callbacks);
        records.push_back(record);
        return std::make_unique<Window>(record, nextPreferred, nextCurrent);
    }

    // The view of window `n` (in order of creation) changes its size.
    void resizeView(std::size_t n, ViewSize size) { records.at(n)->callbacks.resized(size); }
    // The user changes the sound in window `n`.
    void userEdits(std::size_t n) { records.at(n)->callbacks.edited(); }
    // The user closes window `n`.
    void userCloses(std::size_t n) { records.at(n)->visible = false; }

    ViewSize nextPreferred{400, 300};
    ViewSize nextCurrent{0, 0};
    std::vector<std::shared_ptr<Record>> records;

private:
    class Window final : public EditorWindow {
    public:
        Window(std::shared_ptr<Record> record, ViewSize preferred, ViewSize current)
            : record_(std::move(record)), preferred_(preferred) {
            record_->content = current;
        }
        ~Window() override {
            record_->open = false;
            record_->visible = false;
        }
        ViewSize preferredSize() const override { return preferred_; }
        ViewSize contentSize() const override { return record_->content; }
        void place(ViewSize content, int offset) override {
            record_->content = content;
            record_->offset = offset;
        }
        void resizeKeepingTopLeft(ViewSize content) override {
            record_->content = content;
            ++record_->topLeftKeepingResizes;
        }
        void show() override {
            record_->visible = true;
            ++record_->shows;
        }
        bool isVisible() const override { return record_->visible; }

    private:
        std::shared_ptr<Record> record_;
        ViewSize preferred_;
    };
};

} // namespace tessiro
