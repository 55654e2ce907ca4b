#pragma once

#include <QFont>
#include <QLabel>

namespace tessiro {

// The program's name with the maker's prefix "Orlo" in amber.
class BrandName : public QLabel {
public:
    BrandName(const QString& name, double size = 28, QFont::Weight weight = QFont::DemiBold,
              QWidget* parent = nullptr);

    // The rich text shown: the prefix coloured accent, the rest in the text colour.
    static QString markup(const QString& name);
};

} // namespace tessiro
