#pragma once
// The class-wide slots through which rooms reach the ads: AdManager::instance for the small
// banner, AdCaller::instance for the interstitial pacer the loading overlay calls.
#include "game/services/AdCaller.h"
#include "game/services/AdManager.h"
