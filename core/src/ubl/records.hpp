#pragma once

// The UBL forms of the records that stand in more than one place of a document, each read and
// written by one function. Private to the module; the tests reach them here.

#include <string_view>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

// A cac:Party element.
Party read_ubl_party(const XmlElement& party);
// A cac:AllowanceCharge element, at document or line level.
AllowanceCharge read_ubl_allowance_charge(const XmlElement& element);

void write_ubl_party(XmlWriter& writer, const Party& party);
// The tax category of the charge is written at document level only.
void write_ubl_allowance_charge(XmlWriter& writer, const AllowanceCharge& record,
                                std::string_view currency, bool document_level);

}  // namespace brenmoorwick
