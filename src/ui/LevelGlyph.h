#pragma once

#include <QWidget>

#include <vector>

namespace tessiro {

// The small bar-graph emblem of the headers: lit bars in amber, then dim ones.
class LevelGlyph : public QWidget {
public:
    LevelGlyph(std::vector<double> lit, std::vector<double> dim, QWidget* parent = nullptr);
    // The heights both headers use.
    static LevelGlyph* standard(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> lit_;
    std::vector<double> dim_;
};

} // namespace tessiro
