#include "ZephaltUI/FindSpace/TreemapLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "ZephaltCore/SpaceSuggestions.h"

namespace zephalt {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The running figures of one row of areas. Summing as each area joins gives the same bits as
// summing the row left to right from 0, so a row's worst ratio costs O(1) instead of O(row).
struct RowFigures {
  double sum = 0;
  double smallest = infinity;
  double largest = 0;

  RowFigures with(double area) const { return {sum + area, std::min(smallest, area), std::max(largest, area)}; }
};

// The worst aspect ratio of a row of areas laid along a side of length `side`.
double worst(const RowFigures& row, double side) {
  if (!(row.sum > 0) || !(side > 0)) return infinity;
  const double side2 = side * side;
  const double a = (side2 * row.largest) / (row.sum * row.sum);
  const double b = (row.sum * row.sum) / (side2 * row.smallest);
  return a <= b ? b : a;
}

struct Placed {
  std::size_t index;  // into the values
  double area;
};

// Lays `row` (summing to `sum`) along the longer side of `remaining` and shrinks `remaining`.
void place(std::span<const Placed> row, double sum, TreemapRect& remaining, std::vector<TreemapRect>& result) {
  const double x0 = remaining.x, y0 = remaining.y, w = remaining.width, h = remaining.height;
  if (h <= w) {
    const double t = sum / h;
    double y = y0;
    for (const auto& item : row) {
      result[item.index] = {x0, y, t, item.area / t};
      y += item.area / t;
    }
    remaining = {x0 + t, y0, std::max(w - t, 0.0), h};
  } else {
    const double t = sum / w;
    double x = x0;
    for (const auto& item : row) {
      result[item.index] = {x, y0, item.area / t, t};
      x += item.area / t;
    }
    remaining = {x0, y0 + t, w, std::max(h - t, 0.0)};
  }
}

// Below this many values a comparison sort beats the radix sort's fixed cost.
constexpr std::size_t radixSortFrom = 1024;

// The positive values (as areas still to be scaled) with their indices, largest first and equal
// values in input order. NaN never gets in (it is not > 0). Large lists go through an LSD radix
// sort on the values' bit patterns, which order like the values themselves for positive doubles:
// linear, and stable by construction.
std::vector<Placed> largestFirst(std::span<const double> values) {
  std::vector<Placed> order;
  order.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] > 0) order.push_back({i, values[i]});
  if (order.size() < radixSortFrom) {
    // A total order (ties by index), so the unstable sort gives the stable sequence.
    std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
      return a.area > b.area || (a.area == b.area && a.index < b.index);
    });
    return order;
  }
  // Six passes of 11 bits each; every histogram comes from one read of the list, and a pass whose
  // digit is the same for every value (the low bits of whole byte counts are zero) is skipped.
  constexpr int digitBits = 11, digits = (64 + digitBits - 1) / digitBits;
  constexpr std::size_t buckets = std::size_t{1} << digitBits;
  const auto key = [](const Placed& p) { return ~std::bit_cast<std::uint64_t>(p.area); };  // ascending = largest first
  const auto digitOf = [](std::uint64_t k, int d) {
    return static_cast<std::size_t>(k >> (d * digitBits)) & (buckets - 1);
  };
  std::vector<std::array<std::size_t, buckets>> counts(digits);
  for (const Placed& p : order) {
    const std::uint64_t k = key(p);
    for (int d = 0; d < digits; ++d) ++counts[d][digitOf(k, d)];
  }
  std::vector<Placed> buffer;
  for (int d = 0; d < digits; ++d) {
    auto& start = counts[d];
    if (std::find(start.begin(), start.end(), order.size()) != start.end()) continue;
    std::size_t sum = 0;
    for (auto& count : start) sum += std::exchange(count, sum);
    if (buffer.empty()) buffer.resize(order.size());
    for (const Placed& p : order) buffer[start[digitOf(key(p), d)]++] = p;
    order.swap(buffer);
  }
  return order;
}

// trunc(fraction × bytes) as a 64-bit integer; a product that is not a number or lies outside
// the 64-bit range is clamped instead of reaching the conversion.
std::int64_t tileThreshold(double fraction, std::int64_t bytes) {
  const double product = std::trunc(fraction * static_cast<double>(bytes));
  if (std::isnan(product)) return 0;
  if (product >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (product < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(product);
}

}  // namespace

std::int64_t addBytes(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
  return sum;
}

const DiskFolder& folderAt(const DiskScanResult& scan, std::int64_t index) {
  return scan.folders[static_cast<std::size_t>(index)];
}

std::optional<TreemapRect> TreemapRect::insetBy(double dx, double dy) const {
  const TreemapRect r = normalised();
  const TreemapRect inset{r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
  if (!(inset.width >= 0) || !(inset.height >= 0)) return std::nullopt;
  return inset;
}

std::vector<TreemapRect> squarify(std::span<const double> values, const TreemapRect& rect) {
  std::vector<TreemapRect> result(values.size());
  double total = 0;
  for (const double value : values)
    if (value > 0) total += value;
  TreemapRect remaining = rect.normalised();
  if (!(total > 0) || !(remaining.width > 0) || !(remaining.height > 0)) return result;

  std::vector<Placed> order = largestFirst(values);
  const double scale = (remaining.width * remaining.height) / total;
  for (auto& item : order) item.area = scale * item.area;

  std::size_t rowStart = 0;
  RowFigures row;
  // worst(row, side) of the row as it stands: the side changes only when a row is placed, so the
  // candidate's figure, once it joins, is the row's figure for the next comparison.
  double rowWorst = infinity;
  for (std::size_t k = 0; k < order.size();) {
    const double side = remaining.height < remaining.width ? remaining.height : remaining.width;
    const RowFigures candidate = row.with(order[k].area);
    const double candidateWorst = worst(candidate, side);
    if (k == rowStart || candidateWorst <= rowWorst) {
      row = candidate;
      rowWorst = candidateWorst;
      ++k;
    } else {
      place(std::span(order).subspan(rowStart, k - rowStart), row.sum, remaining, result);
      rowStart = k;
      row = {};
      rowWorst = infinity;
    }
  }
  if (rowStart < order.size()) place(std::span(order).subspan(rowStart), row.sum, remaining, result);
  return result;
}

FileKind dominantKind(const std::map<FileKind, std::int64_t>& kindBytes) {
  // The map walks in declaration order, and only a strictly larger count replaces the leader.
  FileKind dominant = FileKind::other;
  std::optional<std::int64_t> most;
  for (const auto& [kind, bytes] : kindBytes) {
    if (!most || bytes > *most) {
      dominant = kind;
      most = bytes;
    }
  }
  return dominant;
}

std::vector<TreemapTile> treemapTiles(std::int64_t folder, const DiskScanResult& scan, const TreemapRect& rect,
                                      std::int64_t staleAfterMonths, Date now, double minimumTileFraction,
                                      const Calendar& calendar) {
  const DiskFolder& shown = folderAt(scan, folder);
  const std::int64_t threshold = tileThreshold(minimumTileFraction, shown.bytes);
  // One cut-off for the whole call: `isStale` compares a folder's newest activity with exactly
  // this date, and absent means no folder is stale. Files fall back to `now` instead.
  const std::optional<Date> cutoff = staleCutoff(staleAfterMonths, now, calendar);
  const Date fileCutoff = cutoff.value_or(now);
  const std::string folderText = std::to_string(folder);

  std::vector<TreemapTile> tiles;
  // At most 1 / fraction items reach the threshold (500 at the view's fraction), so this is
  // nearly always enough and never huge, even for a folder of 100,000 children.
  tiles.reserve(std::min<std::size_t>(shown.children.size() + shown.largestFiles.size() + 1, 512));
  std::int64_t smaller = shown.otherFilesBytes;
  for (const std::int64_t c : shown.children) {
    const DiskFolder& child = folderAt(scan, c);
    const std::int64_t b = child.bytes;
    if (b < 1) continue;
    if (b < threshold) {
      smaller = addBytes(smaller, b);
      continue;
    }
    tiles.push_back({.id = "f" + std::to_string(c),
                     .label = child.name,
                     .bytes = b,
                     .kind = dominantKind(child.kindBytes),
                     .content = TreemapTile::Folder{c},
                     .isStale = cutoff && child.newestActivity < *cutoff,
                     .isICloudSynced = child.isICloudSynced});
  }
  for (const DiskFile& file : shown.largestFiles) {
    const std::int64_t b = file.bytes;
    if (b < 1) continue;
    if (b < threshold) {
      smaller = addBytes(smaller, b);
      continue;
    }
    tiles.push_back({.id = "file:" + folderText + ":" + file.name,
                     .label = file.name,
                     .bytes = b,
                     .kind = file.kind,
                     .content = TreemapTile::File{file.name},
                     .isStale = file.newestActivity < fileCutoff,
                     .isICloudSynced = shown.isICloudSynced});
  }
  if (smaller >= 1) {
    tiles.push_back({.id = "smaller:" + folderText,
                     .label = "Smaller items",
                     .bytes = smaller,
                     .kind = FileKind::other,
                     .content = TreemapTile::SmallerItems{},
                     .isStale = false,
                     .isICloudSynced = shown.isICloudSynced});
  }
  if (tiles.empty()) return tiles;

  std::vector<double> values;
  values.reserve(tiles.size());
  for (const auto& tile : tiles) values.push_back(static_cast<double>(tile.bytes));
  const auto rects = squarify(values, rect);
  for (std::size_t j = 0; j < tiles.size(); ++j) tiles[j].rect = rects[j];
  return tiles;
}

}  // namespace zephalt
