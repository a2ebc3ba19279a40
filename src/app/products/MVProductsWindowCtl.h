#pragma once

#include "MVProductList.h"
#include "ZEPSliderViewDelegate.h"

#include <QDialog>

#include <optional>

class MVProductPictureFetcher;
class MVProductsStore;
class QCheckBox;
class QLabel;
class QPushButton;
class Workspace;
class ZEPSliderView;

// The product window, a sheet on the main window: the maker's products as a
// slide show, the shown product's name under it; a click on a slide opens the
// product's page. The list is read from a cache in the data folder (first
// filled from the bundled list) when the window is made, and the window asks
// the maker's server once for a newer one; a list that differs replaces the
// cache and asks for the window to be shown (showRequested).
class MVProductsWindowCtl : public QDialog, public ZEPSliderViewDelegate {
    Q_OBJECT
public:
    // Settings key of the maker's page in the application store (https).
    static constexpr const char* kSellerPageKey = "SellerPageAddressKey";
    static constexpr double kTransitionInterval = 8.0;
    // What the slides' pictures may hold together: each is decoded at the
    // slide's size (600 by 375, 0.9 MB), so a full list of 64 fits.
    static constexpr qint64 kMaxSlideImageBytes = 64 * 1024 * 1024;

    // store and pictures default to the application's own; tests hand in
    // theirs (a temporary data folder, a local server).
    MVProductsWindowCtl(Workspace* workspace, QWidget* parent = nullptr, MVProductsStore* store = nullptr,
                        MVProductPictureFetcher* pictures = nullptr);
    ~MVProductsWindowCtl() override;

    // Whether the window is shown at launch: the stored choice, yes when none.
    static bool showAtLaunch();

    // Loads the list from a file and makes the slides anew.
    void reflushProducts(const QString& path);
    ZEPSliderView* sliderView() const { return m_sliderView; }
    MVProductArray products() const { return m_products.value_or(MVProductArray()); }
    void setProducts(const std::optional<MVProductArray>& products);
    MVProductsStore* store() const { return m_store; }

    void moreAppsDown();
    void viewSiteDown();
    void closeDown();
    void showStateDown();

    void QORSliderViewShowIndex(ZEPSliderView* view, qint64 index) override;
    void QORSliderViewDidClickIndex(ZEPSliderView* view, qint64 index) override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    // A changed list arrived: the window wants to be shown.
    void showRequested();

private:
    void setUpWindow();
    void rebuildSlides(const QString& source);
    // Asks for the picture of a slide that has none and is not waiting for one.
    void askPicture(qint64 index);
    void refreshArrived(const MVProductArray& list, const QByteArray& bytes);
    qint64 slideImageBytes() const;

    Workspace* m_workspace;
    MVProductsStore* m_store;
    MVProductPictureFetcher* m_pictures;
    std::optional<MVProductArray> m_products;
    ZEPSliderView* m_sliderView = nullptr;
    QPushButton* btnMoreApp = nullptr;
    QPushButton* btnViewSite = nullptr;
    QPushButton* btnClose = nullptr;
    QCheckBox* btnShowState = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblProductName = nullptr;
};
