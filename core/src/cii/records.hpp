#pragma once

// The CII forms of the records that stand in more than one place of a document, each read and
// written by one function. Private to the module; the tests reach them here.

#include <string_view>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

// A SellerTradeParty or BuyerTradeParty element.
Party read_cii_party(const XmlElement& party);
// A SpecifiedTradeAllowanceCharge element, at document or line level.
AllowanceCharge read_cii_allowance_charge(const XmlElement& element);

void write_cii_party(XmlWriter& writer, std::string_view element_name, const Party& party);
// The tax category of the charge is written at document level only.
void write_cii_allowance_charge(XmlWriter& writer, const AllowanceCharge& record,
                                bool document_level);

}  // namespace brenmoorwick
