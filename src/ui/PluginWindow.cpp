#include "ui/PluginWindow.h"

#include "host/PluginWindows.h"
#include "ui/AutomaticEditor.h"
#include "ui/FileParameterField.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <algorithm>

namespace tessiro {

namespace {

// The automatic editor's frame never outgrows a small screen; more controls scroll.
constexpr int automaticMaxWidth = 720;
constexpr int automaticMaxHeight = 640;

// A plug-in's X11 editor needs an X11 window to live in; elsewhere (Wayland, offscreen) the
// automatic editor stands in.
bool canEmbedX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

PluginWindow::PluginWindow(const std::string& title, PluginEditor* editor,
                           EditorCallbacks callbacks)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint),
      editor_(editor), callbacks_(std::move(callbacks)) {
    setWindowTitle(qs(title));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window takes the size of its parts and is not resizable by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* bar = new QWidget(this);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(8, 4, 8, 4);
    presets_ = new QToolButton(bar);
    presets_->setText(qs(uiTexts::presets));
    presets_->setAccessibleName(qs(uiTexts::presets));
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setMenu(new QMenu(presets_));
    connect(presets_->menu(), &QMenu::aboutToShow, this, [this] { fillPresetMenu(); });
    fillPresetMenu();
    barLine->addWidget(presets_);
    column->addWidget(bar);

    if (editor_ && editor_->hasOwnView() && canEmbedX11()) {
        auto* container = new QWidget(this);
        container->setAttribute(Qt::WA_NativeWindow);
        container->setFixedSize(PluginWindows::fallbackSize.width,
                                PluginWindows::fallbackSize.height);
        view_ = editor_->createView(std::uintptr_t(container->winId()), callbacks_);
        if (view_) {
            content_ = container;
            nativeView_ = view_->nativeWindow();
            lastNativeSize_ = nativeViewSize();
            // Editors of samplers seldom offer every file the plug-in takes.
            for (FileParameterInfo& file : editor_->fileParameters()) {
                auto* field =
                    new FileParameterField(editor_, std::move(file), callbacks_, true, bar);
                toolbarFiles_.push_back(field);
                barLine->addWidget(field);
            }
        } else {
            delete container;
        }
    }
    if (!content_) {
        automatic_ = new AutomaticEditor(editor_, callbacks_);
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(automatic_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        content_ = scroll;
    }
    barLine->addStretch(1);
    column->addWidget(content_);

    idle_ = new QTimer(this);
    idle_->setInterval(idleMilliseconds);
    connect(idle_, &QTimer::timeout, this, [this] { idle(); });
    idle_->start();
}

PluginWindow::~PluginWindow() {
    idle_->stop();
    // The plug-in's editor goes before the native window it lives in.
    view_.reset();
}

void PluginWindow::idle() {
    if (editor_) editor_->update();
    if (!view_) {
        if (QWidget::isVisible()) automatic_->refresh();
        return;
    }
    for (FileParameterField* field : toolbarFiles_)
        field->refresh();
    view_->idle();
    // Editors that resize their own window without telling the host are followed too.
    const ViewSize now = nativeViewSize();
    if (now != lastNativeSize_) {
        lastNativeSize_ = now;
        if (callbacks_.resized) callbacks_.resized(now);
    }
}

ViewSize PluginWindow::nativeViewSize() const {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!nativeView_ || !x11) return {};
    xcb_connection_t* connection = x11->connection();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, xcb_drawable_t(nativeView_)), nullptr);
    if (!geometry) return {};
    const ViewSize size{geometry->width, geometry->height};
    std::free(geometry);
    return size;
}

ViewSize PluginWindow::preferredSize() const {
    if (view_) {
        const ViewSize asked = view_->preferredSize();
        return asked.width > 0 && asked.height > 0 ? asked : nativeViewSize();
    }
    QSize hint = automatic_->sizeHint();
    // A column taller than the window scrolls: room for the scroll bar beside it.
    if (hint.height() > automaticMaxHeight) {
        hint.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    return {std::clamp(hint.width(), 360, automaticMaxWidth),
            std::clamp(hint.height(), 120, automaticMaxHeight)};
}

ViewSize PluginWindow::contentSize() const {
    return {content_->width(), content_->height()};
}

void PluginWindow::place(ViewSize content, int offset) {
    content_->setFixedSize(content.width, content.height);
    adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QPoint centred = area.center() - QPoint(width() / 2, height() / 2);
    // Screen y grows downwards: a later slot's window sits lower and further right.
    move(centred + QPoint(offset, offset));
}

void PluginWindow::resizeKeepingTopLeft(ViewSize content) {
    const QPoint topLeft = pos();
    content_->setFixedSize(content.width, content.height);
    adjustSize();
    move(topLeft);
}

void PluginWindow::show() {
    QWidget::show();
    raise();
    activateWindow();
}

void PluginWindow::fillPresetMenu() {
    QMenu* menu = presets_->menu();
    menu->clear();
    const std::vector<PresetInfo> presets =
        editor_ ? editor_->presets() : std::vector<PresetInfo>{};
    for (const PresetInfo& preset : presets) {
        const std::string uri = preset.uri;
        menu->addAction(qs(preset.name), this, [this, uri] {
            if (editor_ && editor_->applyPreset(uri) && callbacks_.edited) callbacks_.edited();
            if (automatic_) automatic_->refresh();
        });
    }
    if (presets.empty()) menu->addAction(qs(uiTexts::noPresets))->setEnabled(false);
    if (editor_ && editor_->canSavePresets()) {
        menu->addSeparator();
        menu->addAction(qs(uiTexts::savePreset), this, [this] { askForPresetName(); });
    }
    presets_->setEnabled(editor_ != nullptr);
}

void PluginWindow::askForPresetName() {
    bool given = false;
    const QString name =
        QInputDialog::getText(this, qs(uiTexts::savePreset), qs(uiTexts::presetName),
                              QLineEdit::Normal, QString(), &given);
    if (!given || name.trimmed().isEmpty()) return;
    if (auto error = savePreset(name.trimmed())) {
        QMessageBox::warning(this, qs(uiTexts::savePreset), qs(*error));
    }
}

std::optional<std::string> PluginWindow::savePreset(const QString& name) {
    if (!editor_) return std::nullopt;
    return editor_->savePreset(name.toStdString());
}

std::unique_ptr<EditorWindow>
QtEditorWindows::create(const std::string& title, PluginEditor* editor, EditorCallbacks callbacks) {
    auto window = std::make_unique<PluginWindow>(title, editor, std::move(callbacks));
    if (window->automaticEditor() && automaticEditorMade)
        automaticEditorMade(editor, *window->automaticEditor());
    return window;
}

} // namespace tessiro
