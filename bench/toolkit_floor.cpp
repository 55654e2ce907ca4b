// The toolkit's own cost of what Tessiro's window does while playing, with nothing of Tessiro
// in it: a window whose eight small meters change and repaint 15 times a second, from one
// timer, each painting a picture prepared once. bench/peer-cpu.sh measures its main thread
// beside Tessiro's: below this no change to Tessiro's own work can bring the main thread.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>

namespace {

constexpr int meterCount = 8;
constexpr int meterWidth = 120;
constexpr int meterHeight = 4;

class Meters final : public QWidget {
public:
    Meters() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        full_ = QPixmap(meterWidth, meterHeight);
        full_.fill(Qt::green);
        empty_ = QPixmap(meterWidth, meterHeight);
        empty_.fill(Qt::darkGray);
        resize(900, 600);
    }

    void tick() {
        ++ticks_;
        for (int i = 0; i < meterCount; ++i) {
            // A level that moves every tick, as eight instruments playing chords do.
            levels_[i] = (ticks_ * 7 + i * 13) % meterWidth;
            update(place(i));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int i = 0; i < meterCount; ++i) {
            const QRect r = place(i);
            p.drawPixmap(r.topLeft(), full_, QRect(0, 0, levels_[i], meterHeight));
            p.drawPixmap(QPoint(r.x() + levels_[i], r.y()), empty_,
                         QRect(levels_[i], 0, meterWidth - levels_[i], meterHeight));
        }
    }

private:
    static QRect place(int i) { return {40, 40 + i * 60, meterWidth, meterHeight}; }

    QPixmap full_, empty_;
    std::array<int, meterCount> levels_{};
    int ticks_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Meters window;
    window.setWindowTitle("toolkit floor");
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.tick(); });
    timer.start(1000 / 15);
    return app.exec();
}
