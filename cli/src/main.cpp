#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "output.hpp"

namespace brenmoorwick::cli {

namespace {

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

Outcome run_command(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        print_usage();
        return std::nullopt;
    }
    std::optional<std::string> output = find_option(args, "-o");
    const std::string& command = args[1];

    if (command == "help" || command == "-h" || command == "--help") {
        print_usage();
        return std::nullopt;
    }
    if (command == "version" || command == "--version") {
        std::printf("%.*s\n", static_cast<int>(VERSION.size()), VERSION.data());
        return std::nullopt;
    }
    if (command == "preset") {
        std::string name = args.size() > 2 ? args[2] : std::string("b2b_de");
        return write_output(output, invoice_to_json(preset_by_name(name)));
    }
    return "Unknown command '" + command + "'. Run with --help.";
}

}  // namespace

}  // namespace brenmoorwick::cli

int main(int argc, char** argv) {
    // A reader that went away must give the write error message, not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    brenmoorwick::cli::Outcome message = brenmoorwick::cli::run_command(args);
    std::fflush(stdout);
    if (message) {
        std::fprintf(stderr, "error: %s\n", message->c_str());
        return 1;
    }
    return 0;
}
