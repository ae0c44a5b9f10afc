#pragma once
// Small images and a scripted host for the light's tests.
#include "support/test_host_services.h"
#include "support/test_picture.h"

using TestImage = TestPicture;
using TestHost = TestHostServices;
