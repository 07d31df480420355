#include "game/services/ConsentManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/services/Consent.h"

namespace game {
using namespace eng::consent;

void ConsentManager::fields(eng::Fields& f) {
  f.field("tagForUnderAgeOfConsent", tagForUnderAgeOfConsent);
  f.op("AskAgain", [this] { AskAgain(); });
}

void ConsentManager::start() { RequestConsentInfo(tagForUnderAgeOfConsent); }

// A grown-up asked: the stored answer is forgotten and the request goes untagged, so the
// form comes (behind the grown-ups' check) where consent is required.
void ConsentManager::AskAgain() {
  ConsentInformation::reset();
  RequestConsentInfo(false);
}

void ConsentManager::RequestConsentInfo(bool underAge) {
  ConsentDebugSettings debug;
  debug.debugGeography = DebugGeography::EEA;
  debug.testDeviceHashedIds = {""};
  ConsentRequestParameters params;
  params.tagForUnderAgeOfConsent = underAge;
  params.debugSettings = debug;
  ConsentInformation::update(params, [self = eng::Ref<ConsentManager>(this)](const FormError* error) {
    if (self) self->OnConsentInfoUpdated(error);
  });
}

void ConsentManager::OnConsentInfoUpdated(const FormError* error) {
  if (error) {
    eng::log::error(error->toString());
    return;
  }
  if (ConsentInformation::isConsentFormAvailable()) LoadForm();
}

void ConsentManager::LoadForm() {
  ConsentForm::load([self = eng::Ref<ConsentManager>(this)](std::shared_ptr<ConsentForm> form, const FormError* error) {
    if (self) self->OnLoadConsentForm(std::move(form), error);
  });
}

void ConsentManager::OnLoadConsentForm(std::shared_ptr<ConsentForm> form, const FormError* error) {
  if (error) {
    eng::log::error(error->toString());
    return;  // the form loaded before, if any, is kept
  }
  _consentForm = std::move(form);
  if (!_consentForm) eng::missing("consent form load gave neither a form nor an error");
  if (ConsentInformation::consentStatus() == ConsentStatus::Required)
    _consentForm->show([self = eng::Ref<ConsentManager>(this)](const FormError* e) {
      if (self) self->OnShowForm(e);
    });
}

void ConsentManager::OnShowForm(const FormError* error) {
  if (error) {
    eng::log::error(error->toString());
    return;
  }
  LoadForm();  // ready for next time; shown again only while consent is still required
}

}  // namespace game
