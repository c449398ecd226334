/*
 * Renders archive entries as a JSON index, an HTML gallery and a page for each recording, and
 * writes them into the output folder. IndexJson, GalleryHtml and PassPageHtml build whole
 * documents in memory, which the write functions hand to WriteFileAtomically. Entry text passes
 * through Escape on its way into HTML, and paths become links through Url or FromPage. Gallery
 * cards and failure rows carry data attributes that the embedded script sorts and filters by in
 * the browser. RebuildArchiveIndex runs the whole chain, with the index written last.
 */
#include "archive/ArchiveIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "OrbitviewVersion.h"
#include "archive/AtomicFile.h"
#include "archive/StartTime.h"
#include "archive/Thumbnails.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// An unset value becomes null and not a missing key, so a recording's object has the same keys
// whatever is known about it.
template <typename T>
ordered_json Optional(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Text fields use the empty string for unknown; the index says null instead.
ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

// Builds one element of "recordings". The nested groups start as null and are filled when their
// deciding value is known, so a reader has to expect null for format, snr_db and
// temperature_celsius.
ordered_json EntryJson(const TArchiveEntry& e) {
  ordered_json format = nullptr;
  // The container alone decides: without it, format stays null even if a sample rate was read.
  if (!e.Container.empty())
    format = {{"container", e.Container}, {"encoding", e.Encoding}, {"channels", e.Channels},
              {"sample_rate", e.SampleRate}};
  ordered_json snr = nullptr;
  // The median decides here. Minimum and maximum may each still be null inside the group, whereas
  // a temperature range needs both of its ends.
  if (e.SnrMedian) snr = {{"min", Optional(e.SnrMin)}, {"median", *e.SnrMedian}, {"max", Optional(e.SnrMax)}};
  ordered_json temperature = nullptr;
  if (e.TemperatureMin && e.TemperatureMax)
    temperature = {{"min", *e.TemperatureMin}, {"max", *e.TemperatureMax}};
  ordered_json files = ordered_json::array();
  for (const TArchiveFile& file : e.Files) files.push_back({{"path", file.Path}, {"kind", file.Kind}});
  // ordered_json keeps this order in the output. The time is written as text by IsoTime, while the
  // gallery's attributes carry the same moment as Unix seconds.
  return {{"path", e.Source},
          {"format", std::move(format)},
          {"recognised", TextOrNull(e.Recognised)},
          {"time", e.Time ? ordered_json(IsoTime(*e.Time)) : ordered_json(nullptr)},
          {"time_from", TextOrNull(e.TimeFrom)},
          {"seconds", Optional(e.Seconds)},
          {"lines", Optional(e.Lines)},
          {"snr_db", std::move(snr)},
          {"channel_a", TextOrNull(e.ChannelA)},
          {"switch_line", Optional(e.SwitchLine)},
          {"temperature_celsius", std::move(temperature)},
          {"files", std::move(files)},
          {"thumbnail", TextOrNull(e.Thumbnail)},
          {"report", e.Report},
          {"page", e.Page},
          {"status", e.Status},
          {"reason", TextOrNull(e.Reason)}};
}

// Both kinds of quote are replaced as well, because the result is also used inside attribute
// values. The five characters are ASCII, so the bytes of longer UTF-8 sequences pass through
// unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A relative path as a URL: every byte but the unreserved ones and '/'
// percent-encoded, so spaces, '#' and non-ASCII names work from the disk.
std::string Url(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: a negative char would be invalid for isalnum and would index hex
  // out of range. A space becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// target (relative to the output folder) as seen from the folder of page.
std::string FromPage(const std::string& page, const std::string& target) {
  // For page "sub/pass.wav.html" the target "index.html" becomes "../index.html". A page at the
  // top has no parent path; "." then stands for the output folder and the target stays as it is.
  const fs::path folder = fs::path(page).parent_path();
  return Url(fs::path(target).lexically_relative(folder.empty() ? fs::path(".") : folder).generic_string());
}

// The buffer bounds the result at 31 characters; a longer number would be cut short, not overrun
// it.
std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string RecordingFormat(const TArchiveEntry& e) {
  if (e.Container.empty()) return "unknown";
  return e.Container + " " + std::to_string(e.SampleRate) + " Hz";
}

std::string ShownDate(const TArchiveEntry& e) {
  if (!e.Time) return "time unknown";
  // Relies on IsoTime giving YYYY-MM-DDThh:mm:ss: characters 0 to 9 are the date and 11 to 15 the
  // hours and minutes. Seconds are not shown.
  std::string iso = IsoTime(*e.Time);
  return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

// The card, its data-format attribute and the filter's options share this text. The script
// compares attribute and option for equality, so they must keep coming from the same place.
std::string Transmission(const TArchiveEntry& e) {
  return e.Recognised.empty() ? std::string("not analysed") : e.Recognised;
}

// What sorting and filtering read, on a card and a failure's row alike.
std::string DataAttributes(const TArchiveEntry& e) {
  // An unknown time or SNR is written as an empty attribute, which the script reads as NaN: it
  // sorts last in either direction and fails a filter set on that field. The SNR is rounded to one
  // decimal before it is compared, so 9.96 is written as 10.0 and passes a limit of 10.
  std::string text = " data-time=\"" + (e.Time ? std::to_string(*e.Time) : std::string()) + "\"";
  text += " data-format=\"" + Escape(Transmission(e)) + "\"";
  text += " data-status=\"" + Escape(e.Status) + "\"";
  text += " data-snr=\"" + (e.SnrMedian ? Fixed(*e.SnrMedian, 1) : std::string()) + "\"";
  text += " data-path=\"" + Escape(e.Source) + "\"";
  return text;
}

const char* const PageStyle = R"(
body{font-family:system-ui,sans-serif;margin:0;padding:0 1rem 2rem;background:#f4f5f7;color:#1d2330}
header{padding:1rem 0}h1{font-size:1.4rem;margin:.2rem 0}h2{font-size:1.1rem;margin:1.5rem 0 .5rem}
.controls{display:flex;flex-wrap:wrap;gap:.5rem 1rem;align-items:end;font-size:.9rem}
.controls label{display:flex;flex-direction:column;gap:.15rem}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:.8rem}
.pass{display:block;background:#fff;border-radius:6px;overflow:hidden;color:inherit;text-decoration:none;
box-shadow:0 1px 3px #0002}.pass:hover{box-shadow:0 2px 8px #0004}
.pass img,.pass .none{display:block;width:100%;aspect-ratio:4/3;object-fit:cover;object-position:top;background:#222}
.pass .none{color:#aaa;display:flex;align-items:center;justify-content:center}
.pass .text{display:block;padding:.4rem .6rem;font-size:.85rem;line-height:1.35}
.pass .date{font-weight:600}.muted{color:#667}
table{border-collapse:collapse;background:#fff;font-size:.9rem}td,th{padding:.3rem .6rem;border-bottom:1px solid #dde;text-align:left;vertical-align:top}
.failures{width:100%}.pictures img{display:block;max-width:100%;height:auto;margin:.3rem 0 1rem;background:#222}
pre{background:#fff;padding:.6rem;overflow:auto;font-size:.8rem;max-height:30rem}
svg{background:#fff;max-width:100%;height:auto}
[hidden]{display:none!important}
)";

// Sorting and filtering of the gallery and the failures' rows: the
// attributes above are all it reads.
const char* const GalleryScript = R"(
(function(){
var lists=[document.getElementById('passes'),document.getElementById('failure-rows')];
function num(v){return v===''?NaN:Number(v);}
function key(el,by){var d=el.dataset;
 if(by==='format')return d.format+'\u0000'+d.path; if(by==='status')return d.status+'\u0000'+d.path;
 return d.path;}
function compare(by){return function(a,b){
 if(by==='time-asc'||by==='time-desc'||by==='snr-desc'||by==='snr-asc'){
  var f=by.indexOf('time')===0?'time':'snr',x=num(a.dataset[f]),y=num(b.dataset[f]);
  if(isNaN(x)&&isNaN(y))return key(a,'')<key(b,'')?-1:1; if(isNaN(x))return 1; if(isNaN(y))return -1;
  if(x!==y)return by.slice(-4)==='desc'?y-x:x-y; return key(a,'')<key(b,'')?-1:1;}
 var p=key(a,by),q=key(b,by);return p<q?-1:p>q?1:0;};}
function day(v){return v?Date.parse(v+'T00:00:00Z')/1000:NaN;}
function apply(){
 var by=document.getElementById('sort').value,fmt=document.getElementById('format').value,
  st=document.getElementById('status').value,snr=parseFloat(document.getElementById('snr').value),
  from=day(document.getElementById('from').value),to=day(document.getElementById('to').value)+86400;
 lists.forEach(function(list){if(!list)return;
  var items=Array.prototype.slice.call(list.children);items.sort(compare(by));
  items.forEach(function(el){var d=el.dataset,t=num(d.time),s=num(d.snr),show=true;
   if(fmt&&d.format!==fmt)show=false; if(st&&d.status!==st)show=false;
   if(!isNaN(snr)&&!(s>=snr))show=false; if(!isNaN(from)&&!(t>=from))show=false;
   if(!isNaN(to)&&!(t<to))show=false; el.hidden=!show; list.appendChild(el);});});
 var shown=document.querySelectorAll('#passes > :not([hidden])').length;
 document.getElementById('shown').textContent=shown;}
['sort','format','status','snr','from','to'].forEach(function(id){
 var el=document.getElementById(id);el.addEventListener('input',apply);el.addEventListener('change',apply);});
apply();})();
)";

// The empty value of the first option is what the script takes as no filter. The set brings the
// rest sorted and without duplicates.
std::string Options(const std::set<std::string>& values) {
  std::string text = "<option value=\"\">all</option>";
  for (const std::string& value : values)
    text += "<option value=\"" + Escape(value) + "\">" + Escape(value) + "</option>";
  return text;
}

// The whole card is one link to the pass's page. Page and thumbnail need just Url, not FromPage,
// since the gallery lies in the output folder that both paths are relative to.
std::string Card(const TArchiveEntry& e) {
  std::string html = "<a class=\"pass\" href=\"" + Url(e.Page) + "\"" + DataAttributes(e) + ">";
  if (!e.Thumbnail.empty())
    html += "<img src=\"" + Url(e.Thumbnail) + "\" alt=\"" + Escape(e.Source) + "\" loading=\"lazy\">";
  else
    html += "<span class=\"none\">no picture</span>";
  html += "<span class=\"text\"><span class=\"date\">" + Escape(ShownDate(e)) + "</span><br>";
  html += Escape(Transmission(e));
  // A sensor model reported as "unknown" is left off the card, though the statistics table on the
  // pass's page still shows it.
  if (!e.SensorModel.empty() && e.SensorModel != "unknown") html += " · " + Escape(e.SensorModel);
  html += "<br><span class=\"muted\">" + Escape(RecordingFormat(e));
  if (e.SnrMedian) html += " · SNR " + Fixed(*e.SnrMedian, 1) + " dB";
  html += "</span><br><span class=\"muted\">" + Escape(e.Source) + "</span></span></a>\n";
  return html;
}

// Carries the same data attributes as a card, so one script function can sort and filter both
// lists.
std::string FailureRow(const TArchiveEntry& e) {
  return "<tr" + DataAttributes(e) + "><td><a href=\"" + Url(e.Page) + "\">" + Escape(e.Source) +
         "</a></td><td>" + Escape(e.Status) + "</td><td>" + Escape(e.Reason) + "</td></tr>\n";
}

std::string SnrPlot(const std::vector<double>& snr) {
  // The horizontal position divides by size - 1, so a single value cannot be drawn.
  if (snr.size() < 2) return "<p class=\"muted\">No SNR along the pass for this recording.</p>";
  const auto [low, high] = std::minmax_element(snr.begin(), snr.end());
  // The scale runs between multiples of 5 dB: values from 12.3 to 21 give 10 to 25. If every value
  // is 20, both roundings give 20, and bottom + 5 makes the top 25, which keeps the division by
  // top - bottom from being by zero.
  const double bottom = std::floor(*low / 5) * 5, top = std::max(bottom + 5, std::ceil(*high / 5) * 5);
  constexpr double Width = 480, Height = 140, Left = 40, Right = 8, Top = 8, Bottom = 22;
  std::string points;
  for (size_t i = 0; i < snr.size(); ++i) {
    const double x = Left + (Width - Left - Right) * double(i) / double(snr.size() - 1);
    // SVG's y grows downwards, hence top - snr[i]. On a scale of 10 to 25, a value of 17.5 lands
    // at 8 + 110 * 0.5 = 63.
    const double y = Top + (Height - Top - Bottom) * (top - snr[i]) / (top - bottom);
    points += Fixed(x, 1) + "," + Fixed(y, 1) + " ";
  }
  std::string svg = "<svg id=\"snr-plot\" viewBox=\"0 0 480 140\" width=\"480\" height=\"140\" "
                    "role=\"img\" aria-label=\"SNR along the pass\">";
  // The frame and labels repeat the constants above as literals: 432 is 480 - 40 - 8, 110 is 140 -
  // 8 - 22, and the lower edge is 118. Change them together, or the line leaves its frame.
  svg += "<rect x=\"40\" y=\"8\" width=\"432\" height=\"110\" fill=\"none\" stroke=\"#ccd\"/>";
  svg += "<text x=\"36\" y=\"16\" font-size=\"11\" text-anchor=\"end\">" + Fixed(top, 0) + " dB</text>";
  svg += "<text x=\"36\" y=\"118\" font-size=\"11\" text-anchor=\"end\">" + Fixed(bottom, 0) + " dB</text>";
  svg += "<text x=\"40\" y=\"134\" font-size=\"11\">start</text>";
  svg += "<text x=\"472\" y=\"134\" font-size=\"11\" text-anchor=\"end\">end of pass</text>";
  svg += "<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"1.5\" points=\"" + points + "\"/></svg>";
  return svg;
}

// The value goes in as HTML, so callers must escape text before passing it.
std::string Row(const char* name, const std::string& value) {
  return std::string("<tr><th>") + name + "</th><td>" + value + "</td></tr>\n";
}

// Unknown optional values leave their row out, so the table's length varies. Recording, recorded,
// format, transmission and status rows are written in every case.
std::string StatisticsTable(const TArchiveEntry& e) {
  std::string rows;
  rows += Row("Recording", Escape(e.Source));
  // The origin is added when TimeFrom is set; a value other than "file-name" is shown as the
  // file's time.
  rows += Row("Recorded", Escape(ShownDate(e)) + (e.TimeFrom.empty() ? "" : " (from the " +
                                                   std::string(e.TimeFrom == "file-name" ? "file name" : "file's time") + ")"));
  std::string format = Escape(RecordingFormat(e));
  if (!e.Encoding.empty())
    format += ", " + Escape(e.Encoding) + ", " + std::to_string(e.Channels) + (e.Channels == 1 ? " channel" : " channels");
  if (e.Seconds) format += ", " + Fixed(*e.Seconds, 1) + " s";
  rows += Row("Format", format);
  rows += Row("Transmission", Escape(Transmission(e)));
  if (e.Lines) rows += Row("Lines", std::to_string(*e.Lines));
  // The median decides whether the row appears; a missing minimum or maximum is then printed as
  // 0.0.
  if (e.SnrMedian)
    rows += Row("SNR", Fixed(e.SnrMin.value_or(0), 1) + " .. " + Fixed(e.SnrMax.value_or(0), 1) +
                           " dB, median " + Fixed(*e.SnrMedian, 1) + " dB");
  if (!e.SensorModel.empty()) rows += Row("Sensor model", Escape(e.SensorModel));
  if (!e.ChannelA.empty()) rows += Row("Channel A", Escape(e.ChannelA));
  if (e.SwitchLine) rows += Row("Switch line", std::to_string(*e.SwitchLine));
  if (e.TemperatureMin && e.TemperatureMax)
    rows += Row("Temperatures", Fixed(*e.TemperatureMin, 1) + " .. " + Fixed(*e.TemperatureMax, 1) + " °C");
  rows += Row("Status", Escape(e.Status));
  if (!e.Reason.empty()) rows += Row("Reason", Escape(e.Reason));
  return "<table class=\"statistics\">\n" + rows + "</table>\n";
}

// Leaves body and html open for the caller to close. The charset matters for the page's own text
// too, which holds characters such as "·" and "°". ORBITVIEW_VERSION has to be a string literal,
// as it is joined to its neighbours by the compiler.
std::string HtmlHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta name=\"generator\" content=\"orbitview " ORBITVIEW_VERSION "\">"
         "<title>" + Escape(title) + "</title><style>" + PageStyle + "</style></head>\n<body>\n";
}

}  // namespace

// Keeps the order of the entries it is given. Failed recordings are listed along with the others
// and also counted.
std::string IndexJson(const std::vector<TArchiveEntry>& entries) {
  ordered_json recordings = ordered_json::array();
  size_t failed = 0;
  for (const TArchiveEntry& entry : entries) {
    recordings.push_back(EntryJson(entry));
    if (!entry.Succeeded()) ++failed;
  }
  // The top level has neither "report_version" nor "exit", so ReadArchiveEntry would not take an
  // index for a run report.
  const ordered_json document = {
      {"index_version", 1},
      {"program", {{"name", "orbitview"}, {"version", ORBITVIEW_VERSION}}},
      {"recordings_total", entries.size()},
      {"recordings_failed", failed},
      {"recordings", std::move(recordings)}};
  return document.dump(2) + "\n";
}

std::string GalleryHtml(const std::vector<TArchiveEntry>& entries) {
  std::set<std::string> formats, statuses;
  std::string cards, failures;
  size_t passes = 0, failed = 0;
  // One loop fills both lists and both filter sets. Failures add their transmission and status
  // too, because the filters act on their rows as well as on the cards.
  for (const TArchiveEntry& e : entries) {
    formats.insert(Transmission(e));
    statuses.insert(e.Status);
    if (e.Succeeded()) {
      cards += Card(e);
      ++passes;
    } else {
      failures += FailureRow(e);
      ++failed;
    }
  }
  std::string html = HtmlHead("Orbitview archive");
  // The script replaces the number in "shown" after each change. It counts visible cards and not
  // failure rows, which is why the number starts from passes.
  html += "<header><h1>Orbitview archive</h1><p class=\"muted\">" + std::to_string(entries.size()) +
          " recordings: " + std::to_string(passes) + " passes, " + std::to_string(failed) +
          " failed; <span id=\"shown\">" + std::to_string(passes) + "</span> shown.</p>\n";
  // The script finds these controls by id and reads the option values, taking the field from the
  // start of a value and the direction from a trailing "desc"; renaming one means changing both.
  // The first sort option is the default. The "To" day is included, as the script adds 86400
  // seconds to its midnight.
  html += "<form class=\"controls\" onsubmit=\"return false\">"
          "<label>Sort<select id=\"sort\"><option value=\"time-desc\">newest first</option>"
          "<option value=\"time-asc\">oldest first</option><option value=\"format\">transmission</option>"
          "<option value=\"status\">status</option><option value=\"snr-desc\">best SNR first</option>"
          "<option value=\"snr-asc\">worst SNR first</option><option value=\"path\">file name</option></select></label>"
          "<label>Transmission<select id=\"format\">" + Options(formats) + "</select></label>"
          "<label>Status<select id=\"status\">" + Options(statuses) + "</select></label>"
          "<label>SNR at least (dB)<input id=\"snr\" type=\"number\" step=\"1\" size=\"4\"></label>"
          "<label>From<input id=\"from\" type=\"date\"></label><label>To<input id=\"to\" type=\"date\"></label>"
          "</form></header>\n";
  html += "<main><section><h2>Passes</h2><div class=\"grid\" id=\"passes\">\n" + cards + "</div></section>\n";
  html += "<section id=\"failures\"><h2>Failures (" + std::to_string(failed) + ")</h2>";
  // The table follows even when there are no failures, with an empty body.
  if (failed == 0) html += "<p class=\"muted\">None.</p>";
  html += "<table class=\"failures\"><thead><tr><th>Recording</th><th>Status</th><th>Reason</th></tr></thead>"
          "<tbody id=\"failure-rows\">\n" + failures + "</tbody></table></section></main>\n";
  // The script must come after the elements it looks up, since it runs as soon as it is read. It
  // ends by applying the controls once, so the page opens sorted by them and not in the order
  // written here.
  html += std::string("<script>") + GalleryScript + "</script>\n</body></html>\n";
  return html;
}

// Builds the page of one recording, successful or not. Links go through FromPage because the page
// may lie in a subfolder. Sections without data say so, except for the warnings, which are left
// out.
std::string PassPageHtml(const TArchiveEntry& e) {
  std::string html = HtmlHead(e.Source + " - Orbitview archive");
  html += "<header><p><a href=\"" + FromPage(e.Page, "index.html") + "\">← the archive</a></p><h1>" +
          Escape(e.Source) + "</h1><p class=\"muted\">" + Escape(ShownDate(e)) + " · " +
          Escape(Transmission(e)) + " · " + Escape(RecordingFormat(e)) + "</p></header>\n<main>\n";
  html += "<h2>Statistics</h2>\n" + StatisticsTable(e);
  html += "<h2>SNR along the pass</h2>\n" + SnrPlot(e.SnrAlongPass) + "\n";
  html += "<h2>Pictures</h2><div class=\"pictures\">\n";
  bool pictures = false;
  for (const TArchiveFile& file : e.Files) {
    // The statistics file gets no img element. Other kinds are each shown as a picture that links
    // to its own file.
    if (file.Kind == "noaa-statistics") continue;
    html += "<h3>" + Escape(file.Kind) + "</h3><a href=\"" + FromPage(e.Page, file.Path) + "\"><img src=\"" +
            FromPage(e.Page, file.Path) + "\" alt=\"" + Escape(file.Kind) + "\"></a>\n";
    pictures = true;
  }
  if (!pictures) html += "<p class=\"muted\">No pictures were written.</p>\n";
  html += "</div>\n";
  // Warnings are not a field of the entry and are read from the stored document; elements that are
  // not strings are skipped.
  if (const auto warnings = e.Document.find("warnings"); warnings != e.Document.end() && !warnings->empty()) {
    html += "<h2>Warnings</h2><ul>";
    for (const auto& warning : *warnings)
      if (warning.is_string()) html += "<li>" + Escape(warning.get<std::string>()) + "</li>";
    html += "</ul>\n";
  }
  // The link shows the bare file name, though its target comes from the full relative path. The
  // record is printed again from the parsed document, so its spacing may differ from the file's.
  html += "<h2>Report</h2><p><a href=\"" + FromPage(e.Page, e.Report) + "\">" + Escape(fs::path(e.Report).filename().string()) +
          "</a></p><pre class=\"report\">" + Escape(e.Document.dump(2)) + "</pre>\n";
  html += "</main></body></html>\n";
  return html;
}

bool WriteArchiveIndex(const fs::path& outputFolder, const std::vector<TArchiveEntry>& entries,
                       std::string& problem) {
  // The && stops at the first failure: if index.json cannot be written, index.html is not
  // attempted and problem describes the first error.
  return WriteFileAtomically(outputFolder / "index.json", IndexJson(entries), problem) &&
         WriteFileAtomically(outputFolder / "index.html", GalleryHtml(entries), problem);
}

// Page is relative to outputFolder and sits beside the record, in the same subfolder.
bool WritePassPage(const fs::path& outputFolder, const TArchiveEntry& entry, std::string& problem) {
  return WriteFileAtomically(outputFolder / entry.Page, PassPageHtml(entry), problem);
}

// Returns 0 on success, 3 when outputFolder is not a directory and 4 when a page or the index
// cannot be written. It works from the records found below the folder.
int RebuildArchiveIndex(const fs::path& outputFolder, std::FILE* err) {
  std::error_code ec;
  if (!fs::is_directory(outputFolder, ec)) {
    std::fprintf(err, "orbitview: %s is no folder\n", outputFolder.c_str());
    return 3;
  }
  std::vector<TArchiveEntry> entries = ReadArchiveEntries(outputFolder);
  std::string problem;
  // The loop takes entries by reference because a thumbnail name set here is read later by
  // WriteArchiveIndex.
  for (TArchiveEntry& entry : entries) {
    // Just entries whose record names no thumbnail get one here. The name goes into the entry and
    // the index, not back into the record, so the next rebuild comes this way again.
    if (entry.Thumbnail.empty()) entry.Thumbnail = MakeThumbnail(outputFolder, entry.Files);
    // A page that cannot be written ends the rebuild before the index is touched. Pages written
    // earlier in the loop stay as they are.
    if (!WritePassPage(outputFolder, entry, problem)) {
      std::fprintf(err, "orbitview: %s\n", problem.c_str());
      return 4;
    }
  }
  // The index comes after the pages, so the pages it links to have been written by then.
  if (!WriteArchiveIndex(outputFolder, entries, problem)) {
    std::fprintf(err, "orbitview: %s\n", problem.c_str());
    return 4;
  }
  return 0;
}
