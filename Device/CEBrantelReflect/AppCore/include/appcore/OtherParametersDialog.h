// The other-parameters screen: four pages, one shown at a time and chosen
// by the soft keys F1-F4 (backscatter and refractive index, autosaving and
// the name template, pass/fail thresholds, PON). Closing it applies every
// page and remembers the page shown last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "appcore/ReflectDialog.h"

class CCEMorvikReflectConfig;
class COtherParametersDialogTabDialog;
class CBcRiParametersDialog;
class CAutoSaveParametersDialog;
class CPassFailThresholdsDialog;
class CPonDialog;

class COtherParametersDialog : public CReflectDialog {
  DECLARE_DYNAMIC(COtherParametersDialog)
public:
  static constexpr size_t kPagesNum = 4;
  enum Page : size_t { PageBcRi = 0, PageAutoSave = 1, PagePassFail = 2, PagePon = 3 };

  // tabGiven: open on initialPage; otherwise on the page remembered in the
  // settings.
  COtherParametersDialog(CWnd* parent, CCEMorvikReflectDoc& document, CCEMorvikReflectConfig& config, bool tabGiven,
                         size_t initialPage);
  ~COtherParametersDialog() override;

  // Applies the four pages in order, remembers the current page, ends
  // with IDOK.
  void OnOK() override;
  BOOL OnEscapeKey() override;
  MenuKeys CreateMenuKeys() override;

  void ShowPage(size_t page);
  size_t GetCurrentPage() const { return currentPage; }
  COtherParametersDialogTabDialog& GetPage(size_t page) const;
  CBcRiParametersDialog& GetBcRiPage() const;
  CAutoSaveParametersDialog& GetAutoSavePage() const;
  CPassFailThresholdsDialog& GetPassFailPage() const;
  CPonDialog& GetPonPage() const;
  CMenuKey* GetPageKey(size_t page) const { return page < kPagesNum ? keys[page] : nullptr; }

  // The page a stored index names: a value beyond the pages (a damaged
  // setting) opens the first one.
  static size_t StoredPageIndex(uint32_t stored);

protected:
  BOOL OnInitDialog() override;
  void OnBcRiKey(NMHDR*, LRESULT* result);
  void OnNameTemplateKey(NMHDR*, LRESULT* result);
  void OnPassFailKey(NMHDR*, LRESULT* result);
  void OnPonKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  void CreatePages();
  void PlacePages();
  size_t InitialPage() const;

  CCEMorvikReflectConfig& config;
  bool tabGiven;
  size_t initialPage;
  size_t currentPage = 0;
  std::array<std::unique_ptr<COtherParametersDialogTabDialog>, kPagesNum> pages;
  std::array<CMenuKey*, kPagesNum> keys{};
};

// Runs the screen modally over the parent on the given page.
INT_PTR RunOtherParametersDialog(CWnd* parent, CCEMorvikReflectDoc& document, size_t page);
