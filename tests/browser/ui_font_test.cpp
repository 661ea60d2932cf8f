#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>

#include "common/qt/ui_font.h"

namespace kavrin {
namespace {

// The faces the windows name, and the toolkit's own default, all come out as one sans-serif
// face that holds Chinese and Latin letters.
TEST(UiFont, EveryWidgetFaceIsOneSansFaceForChineseAndLatin) {
    const QString face = QString::fromLatin1(kUiFace);
    ASSERT_TRUE(QFontDatabase::hasFamily(face)) << "scripts/install-deps.sh installs it";
    const QFont before = QApplication::font();
    useOneSansFace();

    QComboBox list;  // the viewer's drop-down list keeps the toolkit's default font
    const struct {
        const char* what;
        QFont font;
    } cases[] = {
        {"browser windows", QFont(QStringLiteral("SimSun"))},
        {"the installer", QFont(QStringList{QStringLiteral("SimSun"), QStringLiteral("宋体")})},
        {"the settings dialog", QFont(QStringLiteral("Microsoft YaHei"))},
        {"the toolkit's default", QApplication::font()},
        {"a drop-down list", list.font()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QFontInfo(c.font).family(), face);
        const QFontMetrics metrics(c.font);
        EXPECT_TRUE(metrics.inFont(QLatin1Char('A')) && metrics.inFontUcs4(0x8F66));  // A 车
    }

    for (const char* named : {"SimSun", "宋体", "Microsoft YaHei", "微软雅黑"}) {
        QFont::removeSubstitutions(QString::fromUtf8(named));
    }
    QApplication::setFont(before);
}

}  // namespace
}  // namespace kavrin
