#pragma once

// The whole core API in one include.
#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/error.hpp"
#include "brenmoorwick/export.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/json.hpp"
#include "brenmoorwick/md5.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/validation.hpp"
#include "brenmoorwick/version.hpp"
#include "brenmoorwick/xml.hpp"
