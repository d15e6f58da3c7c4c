/*
 * Runs the command-line tool: the command word in the second argument picks a handler, most of
 * which read the input file named by the third argument, hand its bytes to a library call (parse,
 * validate, convert, render, extract or export) and write the finished text to the `-o` path or to
 * standard output. Options such as `-o`, `--to` and `--lang` are found by scanning every argument,
 * so they may stand anywhere after the input path. Each handler returns an Outcome: empty for
 * success, or a message that `main` prints after "error: " before exiting with status 1.
 */
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "output.hpp"

namespace brenmoorwick::cli {

namespace {

// Usage goes to standard error, so standard output carries only a command's own result.
void print_usage() {
    std::string text = "Brenmoorwick ";
    text += VERSION;
    text +=
        " \xE2\x80\x94 Zero-Dependency E-Invoice CLI (EN 16931 / XRechnung 3.0 / ZUGFeRD 2.x / "
        "Factur-X)\n"
        "\n"
        "USAGE:\n"
        "brenmoorwick-cli validate <input.xml|pdf|json>\n"
        "brenmoorwick-cli parse <input.xml|pdf|json> [-o out.json]\n"
        "brenmoorwick-cli convert <input> --to <cii|ubl|json|pdf|html|csv> [-o out]\n"
        "brenmoorwick-cli generate-pdf <input> [--lang de|en] -o <out.pdf>\n"
        "brenmoorwick-cli extract-pdf <input.pdf> [-o factur-x.xml]\n"
        "brenmoorwick-cli render-html <input> [--lang de|en] [-o out.html]\n"
        "brenmoorwick-cli export-csv <input> [-o datev.csv]\n"
        "brenmoorwick-cli preset "
        "<b2b_de|b2g_xrechnung|reverse_charge|kleinunternehmer|credit_note> [-o out.json]\n"
        "\n";
    std::fputs(text.c_str(), stderr);
}

// The program's preset names, compared exactly as given.
Invoice preset_by_name(const std::string& name) {
    // Any name not matched below, including "b2b_de" itself and a misspelling, yields the B2B
    // preset, so this never fails: "gutschrift" gives the credit note, "foo" the B2B invoice.
    if (name == "rc" || name == "reverse_charge") return preset_reverse_charge();
    if (name == "ku" || name == "kleinunternehmer") return preset_kleinunternehmer();
    if (name == "b2g" || name == "xrechnung" || name == "b2g_xrechnung") {
        return preset_b2g_xrechnung();
    }
    if (name == "credit" || name == "credit_note" || name == "gutschrift") {
        return preset_credit_note();
    }
    return preset_b2b_de();
}

// The validation summary: format and invoice number, then the report's own members.
std::string validation_summary_json(const ValidatedInput& input) {
    std::string report = report_to_json(input.report);
    // Skips the report's leading '{' so that its members continue this object. For a report
    // `{"valid":true}` the index is 1, and the result reads
    // `{"detected_format":"…","invoice_number":"…","valid":true}`.
    std::size_t braces = report.find_first_not_of('{');
    std::string text = "{\"detected_format\":\"";
    text += input_format_name(input.format);
    text += "\",\"invoice_number\":\"";
    text += json_escape(input.invoice.invoice_number);
    text += "\",";
    text.append(report, braces == std::string::npos ? report.size() : braces);
    return text;
}

// Runs a command that reads the input file named by args[2].
template <class Command>
Outcome with_input(const std::vector<std::string>& args, const char* missing, Command command) {
    // The input path must be the third argument; with fewer arguments the caller's own message is
    // returned.
    if (args.size() < 3) return missing;
    std::string bytes;
    // A non-empty Outcome converts to true, so a read failure's message is passed on unchanged.
    if (Outcome failed = read_input(args[2], bytes)) return failed;
    // The view refers to `bytes`, which lives until the command returns.
    return command(std::string_view(bytes));
}

Outcome validate_command(std::string_view bytes) {
    Result<ValidatedInput> result = parse_and_validate(bytes);
    if (!result.ok()) return result.error().to_string();
    // The summary is written even for an invalid invoice, so a caller sees the findings before the
    // failure message.
    if (Outcome failed =
            write_output(std::nullopt, validation_summary_json(result.value()) + "\n")) {
        return failed;
    }
    const ValidationReport& report = result.value().report;
    // An invalid report still ends as an error, giving exit status 1, with its fatal and error
    // counts in the message.
    if (report.valid) return std::nullopt;
    return "Validation failed: " + std::to_string(report.fatal_count) + " fatal, " +
           std::to_string(report.error_count) + " errors";
}

Outcome run_command(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        print_usage();
        return std::nullopt;
    }
    // Looked up once for all commands; commands that ignore it, such as validate, write to
    // standard output regardless.
    std::optional<std::string> output = find_option(args, "-o");
    // Only generate-pdf and render-html use this; it falls back to "de" when `--lang` is absent or
    // is the last argument.
    const std::string language = find_option(args, "--lang").value_or("de");
    const std::string& command = args[1];

    if (command == "help" || command == "-h" || command == "--help") {
        print_usage();
        return std::nullopt;
    }
    if (command == "version" || command == "--version") {
        // Always goes to standard output, even when `-o` is given.
        return write_output(std::nullopt, std::string(VERSION) + "\n");
    }
    const char* const missing_input = "Missing input file path";
    if (command == "validate") return with_input(args, missing_input, validate_command);
    if (command == "parse") {
        // The lambdas capture `output` and `language` by reference, which is sound because
        // `with_input` calls them before returning.
        return with_input(args, missing_input, [&](std::string_view bytes) -> Outcome {
            Result<ParsedInput> parsed = parse_any(bytes);
            if (!parsed.ok()) return parsed.error().to_string();
            return write_output(output, invoice_to_json(parsed.value().invoice));
        });
    }
    if (command == "convert") {
        // Checked before `--to`, so `convert --to cii` with no input reports the missing input,
        // not the missing format.
        if (args.size() < 3) return missing_input;
        std::optional<std::string> target = find_option(args, "--to");
        if (!target) return "Missing --to <format>";
        return with_input(args, missing_input, [&](std::string_view bytes) -> Outcome {
            Result<std::string> converted = convert_input(bytes, *target);
            if (!converted.ok()) return converted.error().to_string();
            return write_output(output, converted.value());
        });
    }
    if (command == "generate-pdf") {
        return with_input(args, missing_input, [&](std::string_view bytes) -> Outcome {
            Result<ParsedInput> parsed = parse_any(bytes);
            if (!parsed.ok()) return parsed.error().to_string();
            return write_output(output, generate_pdf(parsed.value().invoice, language));
        });
    }
    if (command == "extract-pdf") {
        return with_input(args, "Missing PDF input path", [&](std::string_view bytes) -> Outcome {
            Result<std::string> xml = extract_xml_from_pdf(bytes);
            if (!xml.ok()) return xml.error().to_string();
            return write_output(output, xml.value());
        });
    }
    if (command == "render-html") {
        return with_input(args, missing_input, [&](std::string_view bytes) -> Outcome {
            Result<ParsedInput> parsed = parse_any(bytes);
            if (!parsed.ok()) return parsed.error().to_string();
            return write_output(output, render_html(parsed.value().invoice, language));
        });
    }
    if (command == "export-csv") {
        return with_input(args, missing_input, [&](std::string_view bytes) -> Outcome {
            Result<ParsedInput> parsed = parse_any(bytes);
            if (!parsed.ok()) return parsed.error().to_string();
            return write_output(output, export_datev_csv(parsed.value().invoice));
        });
    }
    if (command == "preset") {
        // The third argument is taken as the name even when it is an option: `preset -o out.json`
        // looks up "-o", which falls back to the B2B preset and is still written to out.json.
        std::string name = args.size() > 2 ? args[2] : std::string("b2b_de");
        return write_output(output, invoice_to_json(preset_by_name(name)));
    }
    return "Unknown command '" + command + "'. Run with --help.";
}

}  // namespace

}  // namespace brenmoorwick::cli

int main(int argc, char** argv) {
    // A reader that went away, or a file-size limit reached, must give the write error message,
    // not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Stays empty unless a command fails or memory runs out.
    brenmoorwick::cli::Outcome message;
    try {
        // Copies every argument, the program name included, so commands start at index 1.
        std::vector<std::string> args(argv, argv + argc);
        message = brenmoorwick::cli::run_command(args);
    } catch (const std::bad_alloc&) {
        // Every result is built whole before it is written, so nothing has been written yet.
        message = "out of memory";
    }
    // Any message means failure: it is printed to standard error and the exit status is 1; success
    // returns 0.
    if (message) {
        std::fprintf(stderr, "error: %s\n", message->c_str());
        return 1;
    }
    return 0;
}
