/*
 * Builds the XMP metadata packet that the PDF stores as its metadata stream. The packet holds the
 * PDF/A-3B identification, the Dublin Core title, creator and description, the producer and
 * creator tool, and the Factur-X properties. It also holds the extension schema that declares
 * those properties. Packet collects indented lines joined by newlines, and xmp_packet calls line
 * in document order and then takes the text. Values from the invoice are XML-escaped, while fixed
 * strings go in unchanged.
 */
#include <initializer_list>
#include <string>

#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/version.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

// Appears both as the fx prefix binding and as the schema's namespaceURI, and the two must match.
constexpr std::string_view FX_NAMESPACE = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// PeppolBis3 is reported as "EN 16931", as is any value outside the listed cases.
std::string_view conformance_level(Profile profile) {
    switch (profile) {
        case Profile::Minimum:
            return "MINIMUM";
        case Profile::BasicWl:
            return "BASIC WL";
        case Profile::Basic:
            return "BASIC";
        case Profile::En16931:
            return "EN 16931";
        case Profile::Extended:
            return "EXTENDED";
        case Profile::XRechnung:
            return "XRECHNUNG";
        case Profile::PeppolBis3:
            return "EN 16931";
    }
    return "EN 16931";
}

struct ExtensionProperty {
    std::string_view name;
    std::string_view description;
};

// The Factur-X properties as the PDF/A extension schema must declare them.
constexpr ExtensionProperty FX_PROPERTIES[] = {
    {"DocumentFileName", "The name of the embedded XML document"},
    {"DocumentType", "The type of the hybrid document"},
    {"Version", "The actual version of the standard"},
    {"ConformanceLevel", "The conformance level of the embedded XML document"},
};

// A newline is added only between lines, so the packet has no trailing newline.
class Packet {
  public:
    void line(std::size_t indent, std::string_view text) {
        if (!out_.empty()) out_.push_back('\n');
        out_.append(indent, ' ');
        out_ += text;
    }
    // A line made of several pieces.
    void line(std::size_t indent, std::initializer_list<std::string_view> pieces) {
        if (!out_.empty()) out_.push_back('\n');
        out_.append(indent, ' ');
        for (std::string_view piece : pieces) out_ += piece;
    }
    // Moves the text out, so each Packet yields its result once.
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

}  // namespace

std::string xmp_packet(const Invoice& invoice) {
    // The title is always built in English here, whatever language the page uses.
    std::string title(document_title(invoice, Language::En));
    title += ' ';
    title += invoice.invoice_number;
    const std::string title_text = xml_escape(title);
    const std::string creator = xml_escape(invoice.seller.name);
    std::string producer = "Brenmoorwick ";
    producer += VERSION;
    const std::string producer_text = xml_escape(producer);
    // Only the description tells a credit note apart; fx:DocumentType below stays INVOICE.
    const std::string_view description = is_credit_note(invoice)
                                             ? "ZUGFeRD 2.x / Factur-X EN 16931 Credit Note"
                                             : "ZUGFeRD 2.x / Factur-X EN 16931 E-Invoice";

    Packet p;
    p.line(0, "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    p.line(0, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">");
    p.line(2, "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    p.line(4, "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">");
    // Part 3 with conformance B declares the file as PDF/A-3b.
    p.line(6, "<pdfaid:part>3</pdfaid:part>");
    p.line(6, "<pdfaid:conformance>B</pdfaid:conformance>");
    p.line(4, "</rdf:Description>");
    p.line(4, "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    p.line(6, "<dc:format>application/pdf</dc:format>");
    p.line(6, {"<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">", title_text,
               "</rdf:li></rdf:Alt></dc:title>"});
    p.line(6, {"<dc:creator><rdf:Seq><rdf:li>", creator, "</rdf:li></rdf:Seq></dc:creator>"});
    p.line(6, {"<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">", description,
               "</rdf:li></rdf:Alt></dc:description>"});
    p.line(4, "</rdf:Description>");
    p.line(4, "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">");
    p.line(6, {"<pdf:Producer>", producer_text, "</pdf:Producer>"});
    p.line(4, "</rdf:Description>");
    p.line(4, "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">");
    // The same fixed text as the Info dictionary's /Creator.
    p.line(6, "<xmp:CreatorTool>Brenmoorwick 1.0</xmp:CreatorTool>");
    p.line(4, "</rdf:Description>");
    p.line(4, {"<rdf:Description rdf:about=\"\" xmlns:fx=\"", FX_NAMESPACE, "\">"});
    p.line(6, "<fx:DocumentType>INVOICE</fx:DocumentType>");
    // Must name the same file as the PDF's file specification and embedded-files entry.
    p.line(6, "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>");
    p.line(6, "<fx:Version>1.0</fx:Version>");
    p.line(6,
           {"<fx:ConformanceLevel>", conformance_level(invoice.profile), "</fx:ConformanceLevel>"});
    p.line(4, "</rdf:Description>");
    p.line(4,
           "<rdf:Description rdf:about=\"\" "
           "xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
           "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
           "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">");
    p.line(6, "<pdfaExtension:schemas>");
    p.line(8, "<rdf:Bag>");
    p.line(10, "<rdf:li rdf:parseType=\"Resource\">");
    p.line(12, "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>");
    p.line(12, {"<pdfaSchema:namespaceURI>", FX_NAMESPACE, "</pdfaSchema:namespaceURI>"});
    p.line(12, "<pdfaSchema:prefix>fx</pdfaSchema:prefix>");
    p.line(12, "<pdfaSchema:property>");
    p.line(14, "<rdf:Seq>");
    // Writes one rdf:li for each of the four properties, each declared as an external Text value.
    for (const ExtensionProperty& property : FX_PROPERTIES) {
        p.line(16, {"<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>", property.name,
                    "</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                    "<pdfaProperty:category>external</pdfaProperty:category>"
                    "<pdfaProperty:description>",
                    property.description, "</pdfaProperty:description></rdf:li>"});
    }
    p.line(14, "</rdf:Seq>");
    p.line(12, "</pdfaSchema:property>");
    p.line(10, "</rdf:li>");
    p.line(8, "</rdf:Bag>");
    p.line(6, "</pdfaExtension:schemas>");
    p.line(4, "</rdf:Description>");
    p.line(2, "</rdf:RDF>");
    p.line(0, "</x:xmpmeta>");
    // end="w" marks the packet as writable in place.
    p.line(0, "<?xpacket end=\"w\"?>");
    return p.take();
}

}  // namespace brenmoorwick
