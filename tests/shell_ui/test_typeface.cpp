// The theme's typeface with the machine's fonts and under three font set-ups, each a fontconfig
// configuration that ctest hands to one run of this program (ZENT_TEST_FONTS names it): the
// typeface installed in every weight the app uses, missing from the machine's fonts, and
// installed without its semi-bold and bold faces. In each the app's text resolves to Inter in
// every weight; the packaged faces are registered only where the font database lacks some of
// them.
#include "app/shared/misc.h"
#include "app/theme/theme_default.h"
#include "tests/support/test_env.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

namespace {
const QString kInter = QStringLiteral("Inter");
// The packaged faces (data/assets/fonts: regular, medium, semi-bold, bold).
constexpr int kPackagedFaces = 4;

QList<int> uprightWeights() {
    QList<int> weights;
    for (const QString& style : QFontDatabase::styles(kInter)) {
        if (!QFontDatabase::italic(kInter, style)) {
            weights.append(QFontDatabase::weight(kInter, style));
        }
    }
    std::sort(weights.begin(), weights.end());
    return weights;
}

// How many of the process's application fonts are Inter faces: the packaged ones, once
// registered, are the only application fonts of this program.
int registeredInterFaces() {
    int count = 0;
    for (int id = 0; id < kPackagedFaces + 2; ++id) {
        if (QFontDatabase::applicationFontFamilies(id).contains(kInter)) {
            ++count;
        }
    }
    return count;
}
}  // namespace

class TypefaceTest : public QObject {
    Q_OBJECT

    bool hadEveryWeight = false;

private slots:
    void initTestCase() {
        if (!QFileInfo(misc::assetPath(QStringLiteral("assets/fonts/Inter-Regular.otf")))
                 .isFile()) {
            QSKIP("built without fonts-inter: no packaged typeface");
        }
        // The set-up is what its configuration says, before the theme has touched the database
        // (without a set-up of its own the run has the machine's fonts).
        const QList<int> every{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
        const QList<int> before = uprightWeights();
        hadEveryWeight = std::ranges::all_of(every, [&](int w) { return before.contains(w); });
        const QString setup = qEnvironmentVariable("ZENT_TEST_FONTS");
        if (setup == QLatin1String("installed")) {
            QCOMPARE(before, every);
        } else if (setup == QLatin1String("missing")) {
            QCOMPARE(before, QList<int>{});
        } else if (setup == QLatin1String("partial")) {
            QCOMPARE(before, (QList<int>{QFont::Normal, QFont::Medium}));
        } else {
            QCOMPARE(setup, QString());
        }
    }

    void themeTextResolvesToTheTypeface_data() {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << int(QFont::Normal);
        QTest::newRow("medium") << int(QFont::Medium);
        QTest::newRow("semi-bold") << int(QFont::DemiBold);
        QTest::newRow("bold") << int(QFont::Bold);
    }
    void themeTextResolvesToTheTypeface() {
        QFETCH(int, weight);
        QFont font = theme_default::baseFont();
        font.setPixelSize(14);
        font.setWeight(QFont::Weight(weight));
        const QFontInfo info(font);
        QCOMPARE(info.family(), kInter);
        QCOMPARE(info.weight(), weight);
    }

    void themeStylesUseTheTypeface() {
        const theme_default::TextStyles text = theme_default::lightTheme(QSizeF(800, 600)).text;
        for (const QFont& font :
             {text.displayLarge, text.displayMedium, text.titleLarge, text.titleMedium,
              text.bodyLarge, text.bodyMedium, text.bodySmall, text.labelLarge}) {
            QCOMPARE(QFontInfo(font).family(), kInter);
        }
    }

    void packagedFacesOnlyWhereTheDatabaseLacksThem() {
        theme_default::baseFont();
        QCOMPARE(registeredInterFaces(), hadEveryWeight ? 0 : kPackagedFaces);
    }
};

ZENT_TEST_MAIN(TypefaceTest)
#include "test_typeface.moc"
