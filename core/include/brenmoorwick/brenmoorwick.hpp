#pragma once

// The whole core API in one include.
#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/error.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdf_page.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/validate.hpp"
#include "brenmoorwick/validation.hpp"
#include "brenmoorwick/version.hpp"
#include "brenmoorwick/xml.hpp"
