#pragma once
// Asks a grown-up for advertising consent where the law requires it. Before its first frame it
// refreshes the consent information; when a form is available it loads it, and when consent
// is required it shows it. Once the form is dismissed it loads another, shown again only
// while consent is still required. Every error goes to the error log and ends the cycle;
// nothing is shown to the player. The cycle belongs to the component: answers arriving after
// its object has gone are dropped. Every request says the user is under the age of consent,
// so no form comes for a child; only a grown-up's AskAgain (the grown-ups' corner), or scene
// data that turns the tag off (tests), sends one without it.
#include <memory>

#include "engine/core/Component.h"

namespace eng::consent {
class ConsentForm;
struct FormError;
}  // namespace eng::consent

namespace game {

class ConsentManager : public eng::Component {
  LS_COMPONENT(ConsentManager)
 public:
  bool tagForUnderAgeOfConsent = true;

  void fields(eng::Fields& f) override;
  void start() override;
  void AskAgain();
  // The form most recently loaded (tests look at it).
  const std::shared_ptr<eng::consent::ConsentForm>& consentForm() const { return _consentForm; }

 private:
  void RequestConsentInfo(bool underAge);
  void OnConsentInfoUpdated(const eng::consent::FormError* error);
  void LoadForm();
  void OnLoadConsentForm(std::shared_ptr<eng::consent::ConsentForm> form, const eng::consent::FormError* error);
  void OnShowForm(const eng::consent::FormError* error);

  std::shared_ptr<eng::consent::ConsentForm> _consentForm;
};

}  // namespace game
