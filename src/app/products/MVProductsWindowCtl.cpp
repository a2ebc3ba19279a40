/*
 * Runs the More Products dialog. MVProductsStore supplies the product list, which is read from a
 * file and shown as one ZEPSliderView slide per product, with the shown product's name beneath.
 * The constructor shows the stored list and then asks the store for a refresh. A changed list
 * replaces the cache, rebuilds the slides and asks to be shown. Pictures come from
 * MVProductPictureFetcher one slide at a time, are retried on later showings when a download
 * failed, and are held within a byte budget. The checkbox's state is stored as the show-at-launch
 * setting.
 */
#include "MVProductsWindowCtl.h"

#include "GlobalFun.h"
#include "MVProductLinkRule.h"
#include "MVProductPictureFetcher.h"
#include "MVProductSlideView.h"
#include "MVProductsStore.h"
#include "MacAppHelper.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "ZEPSliderRules.h"
#include "ZEPSliderView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Defaults to warnings, so the debug lines below are off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcProducts, "velmo.products", QtWarningMsg)

namespace {
// The slider's fixed size, which each slide takes and which is passed to the fetcher as the size
// to fetch pictures for.
const QSize kSlideSize(600, 375);
constexpr int kBottomBarHeight = 65;

QString showAtLaunchKey()
{
    return QString::fromLatin1(SettingsKeys::ShowProductsStartUpKey);
}
} // namespace

// A store or fetcher not passed in is made here with the dialog as its parent, so the dialog
// deletes it; ones passed in are used as given.
MVProductsWindowCtl::MVProductsWindowCtl(Workspace* workspace, QWidget* parent, MVProductsStore* store,
                                         MVProductPictureFetcher* pictures)
    : QDialog(parent)
    , m_workspace(workspace)
    , m_store(store ? store : new MVProductsStore(QString(), QString(), this))
    , m_pictures(pictures ? pictures : new MVProductPictureFetcher(QString(), this))
{
    setObjectName(QStringLiteral("productsWindow"));
    setUpWindow();
    // prepareCache runs before the list path is read for the first slides.
    m_store->prepareCache();

    m_sliderView->setTransitionStyle(ZEPSliderRules::PushFromRight);
    m_sliderView->setDelegate(this);
    m_sliderView->setScheduledTransitionInterval(kTransitionInterval);
    // Timed transitions run while the window is shown.
    m_sliderView->setScheduledTransition(false);
    reflushProducts(m_store->listPath());

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The checkbox starts checked in setUpWindow; only a stored value overrides that, which keeps
    // it in step with showAtLaunch.
    if (defaults.hasStoredValue(showAtLaunchKey()))
        btnShowState->setChecked(defaults.boolForKey(showAtLaunchKey()));

    // Connected before the request, so an answer emitted during requestRefresh itself is still
    // received.
    connect(m_store, &MVProductsStore::refreshArrived, this, &MVProductsWindowCtl::refreshArrived);
    m_store->requestRefresh();
}

MVProductsWindowCtl::~MVProductsWindowCtl()
{
    qCDebug(lcProducts) << "dealloced!";
}

void MVProductsWindowCtl::setUpWindow()
{
    setWindowTitle(tr("More Products"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(10);
    outer->addLayout(layout);

    lblTitle = new QLabel(tr("Thank you for downloading %1").arg(GlobalFun::getProductName()), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);

    m_sliderView = new ZEPSliderView(this);
    m_sliderView->setFixedSize(kSlideSize);
    layout->addWidget(m_sliderView, 0, Qt::AlignHCenter);

    // Names come from a downloaded list: plain text only.
    lblProductName = new QLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setTextFormat(Qt::PlainText);
    lblProductName->setAlignment(Qt::AlignCenter);
    QFont name = lblProductName->font();
    name.setBold(true);
    lblProductName->setFont(name);
    layout->addWidget(lblProductName);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(kBottomBarHeight);
    bar->setAutoFillBackground(true);
    QPalette shade = bar->palette();
    shade.setColor(QPalette::Window, shade.color(QPalette::Window).darker(108));
    bar->setPalette(shade);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    btnShowState = new QCheckBox(tr("Show this window at launch"), bar);
    btnShowState->setObjectName(QStringLiteral("btnShowState"));
    btnShowState->setChecked(true);
    row->addWidget(btnShowState);
    row->addStretch(1);
    btnViewSite = new QPushButton(tr("Visit Web Site"), bar);
    btnViewSite->setObjectName(QStringLiteral("btnViewSite"));
    btnViewSite->setAutoDefault(false);
    row->addWidget(btnViewSite);
    btnClose = new QPushButton(tr("Close"), bar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    row->addWidget(btnClose);
    btnMoreApp = new QPushButton(tr("More Apps"), bar);
    btnMoreApp->setObjectName(QStringLiteral("btnMoreApp"));
    btnMoreApp->setDefault(true);
    row->addWidget(btnMoreApp);
    outer->addWidget(bar);
    // The dialog takes its layout's size and cannot be resized by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // A button whose address is not set would do nothing: it is left out.
    btnMoreApp->setVisible(!MacAppHelper::openableAddress(kSellerPageKey).isEmpty());
    btnViewSite->setVisible(!MacAppHelper::openableAddress(MacAppHelper::kWebSiteKey).isEmpty());

    connect(btnShowState, &QCheckBox::clicked, this, &MVProductsWindowCtl::showStateDown);
    connect(btnMoreApp, &QPushButton::clicked, this, &MVProductsWindowCtl::moreAppsDown);
    connect(btnViewSite, &QPushButton::clicked, this, &MVProductsWindowCtl::viewSiteDown);
    connect(btnClose, &QPushButton::clicked, this, &MVProductsWindowCtl::closeDown);
}

// True when nothing is stored yet, so a first launch shows the window; after that the stored flag
// decides.
bool MVProductsWindowCtl::showAtLaunch()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    return !defaults.hasStoredValue(showAtLaunchKey()) || defaults.boolForKey(showAtLaunchKey());
}

void MVProductsWindowCtl::reflushProducts(const QString& path)
{
    // An unreadable list gives no products, and the slides are then all removed.
    setProducts(MVProductsStore::readList(path));
    rebuildSlides(path);
}

void MVProductsWindowCtl::setProducts(const std::optional<MVProductArray>& products)
{
    m_products = products;
}

void MVProductsWindowCtl::rebuildSlides(const QString& source)
{
    // All old slides are removed first; a slide with a picture still being fetched is covered by
    // the QPointer in askPicture.
    const QList<QWidget*> old = m_sliderView->slides();
    for (QWidget* slide : old)
        m_sliderView->removeSlide(slide);
    lblProductName->clear();
    const MVProductArray list = products();
    qCDebug(lcProducts) << "products :" << list.size() << ", new path :" << source;
    for (const MVProduct& product : list) {
        qCDebug(lcProducts) << "dic :" << product.name << product.screenshot << product.appstorelink;
        auto* slide = new MVProductSlideView;
        slide->resize(m_sliderView->size());
        m_sliderView->addSlide(slide);
    }
    // Pictures are asked for only once every slide exists, because askPicture looks a slide up by
    // the same index as its product.
    for (qint64 index = 0; index < list.size(); ++index)
        askPicture(index);
}

// A picture that did not come (a slow or broken link) is asked for again
// the next time its slide is shown or the window opens.
void MVProductsWindowCtl::askPicture(qint64 index)
{
    const QList<QWidget*> slides = m_sliderView->slides();
    const MVProductArray list = products();
    if (index < 0 || index >= slides.size() || index >= list.size())
        return;
    auto* slide = qobject_cast<MVProductSlideView*>(slides.at(index));
    if (!slide || !slide->wantsPicture())
        return;
    // Cleared before the fetch, so the show event and the slide being shown, which both call here,
    // start only one download per slide.
    slide->setWantsPicture(false);
    const QString screenshot = list.at(index).screenshot;
    // Only a download may do better another time.
    const bool mayComeLater = MVProductPictureFetcher::classify(screenshot) == MVProductPictureFetcher::Source::Remote;
    // Both guards make the callback do nothing if the slide or the dialog has been destroyed
    // before the picture arrives.
    QPointer<MVProductSlideView> target(slide);
    QPointer<MVProductsWindowCtl> self(this);
    m_pictures->fetch(
        screenshot, slide,
        [target, self, mayComeLater](const QImage& picture) {
            if (!target || !self)
                return;
            if (picture.isNull()) {
                // A failed download lets the slide ask again on its next showing; any other failed
                // source leaves it black for good.
                target->setWantsPicture(mayComeLater);
                return;
            }
            // The slides together stay within their budget, whatever the list names.
            if (self->slideImageBytes() + picture.sizeInBytes() > kMaxSlideImageBytes) {
                qCWarning(lcProducts) << "picture dropped: the slides' pictures would pass" << kMaxSlideImageBytes
                                      << "bytes";
                return;
            }
            target->setImage(picture);
        },
        m_sliderView->size());
}

// Sums the bytes of the pictures currently set on the slides; slides of other types count nothing.
qint64 MVProductsWindowCtl::slideImageBytes() const
{
    qint64 total = 0;
    for (QWidget* slide : m_sliderView->slides())
        if (auto* picture = qobject_cast<MVProductSlideView*>(slide))
            total += picture->image().sizeInBytes();
    return total;
}

void MVProductsWindowCtl::refreshArrived(const MVProductArray& list, const QByteArray& bytes)
{
    // An unchanged list leaves the slides, the cache and the setting alone.
    if (!MVProductList::isChanged(m_products, list))
        return;
    if (m_store->replaceCache(bytes)) {
        // Rebuilt from the cache file just written, so this run shows what the next launch will
        // read.
        reflushProducts(m_store->cachePath());
    } else {
        // The cache keeps the old list; this run shows the new one anyway.
        setProducts(list);
        rebuildSlides(QStringLiteral("(not written)"));
    }
    Q_EMIT showRequested();
    // A new list turns showing at launch back on and stores it, even if the user had turned it
    // off.
    btnShowState->setChecked(true);
    showStateDown();
}

// Called by the slider when it shows a slide. An index outside the list leaves the previous name;
// askPicture makes its own range check.
void MVProductsWindowCtl::QORSliderViewShowIndex(ZEPSliderView*, qint64 index)
{
    const MVProductArray list = products();
    if (index >= 0 && index < list.size())
        lblProductName->setText(list.at(index).name);
    // Retries the slide's picture if an earlier download failed.
    askPicture(index);
}

// Each opening retries every slide still waiting for a picture.
void MVProductsWindowCtl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    for (qint64 index = 0; index < m_sliderView->slides().size(); ++index)
        askPicture(index);
}

void MVProductsWindowCtl::QORSliderViewDidClickIndex(ZEPSliderView*, qint64 index)
{
    const MVProductArray list = products();
    if (index < 0 || index >= list.size())
        return;
    // The link rule decides whether the product's link may be opened; an empty answer opens
    // nothing.
    const QUrl link = MVProductLinkRule::openableLink(list.at(index).appstorelink);
    if (!link.isEmpty() && m_workspace)
        m_workspace->openURL(link);
}

void MVProductsWindowCtl::moreAppsDown()
{
    const QString address = MacAppHelper::openableAddress(kSellerPageKey);
    if (!address.isEmpty() && m_workspace)
        m_workspace->openURL(QUrl(address));
}

void MVProductsWindowCtl::viewSiteDown()
{
    const QString address = MacAppHelper::openableAddress(MacAppHelper::kWebSiteKey);
    if (!address.isEmpty() && m_workspace)
        m_workspace->openURL(QUrl(address));
}

void MVProductsWindowCtl::closeDown()
{
    // Goes through done, like Escape and any other way the dialog ends.
    reject();
}

void MVProductsWindowCtl::done(int result)
{
    // Timed transitions stop whenever the dialog finishes, whichever way it was closed.
    m_sliderView->setScheduledTransition(false);
    QDialog::done(result);
}

// Stored only when the user clicks or a changed list forces it on; setChecked alone emits no
// click.
void MVProductsWindowCtl::showStateDown()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(showAtLaunchKey(), btnShowState->isChecked());
    defaults.synchronize();
}
