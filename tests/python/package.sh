#!/usr/bin/env bash
# package.sh SOURCE_DIR WORK_DIR: builds and installs the Python package the
# way its README says, offline, from a copy of the checkout (so that the
# build leaves nothing in the source tree): pip installs ./python into a venv
# made with --system-site-packages, then `python3 -m build` makes the wheel,
# which must hold the stubs and the py.typed marker. Exits 77 (skipped) when
# Debian's packages for it are missing.
set -euo pipefail
source_dir=$1
work=$2
python=/usr/bin/python3

missing=()
for module in pytest hypothesis pybind11 setuptools build venv wheel; do
  "$python" -c "import $module" 2>/dev/null || missing+=("$module")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: /usr/bin/python3 lacks ${missing[*]} (.ci/run installs Debian's python3-* packages)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/src"
for part in CMakeLists.txt include source syntax extract batch python; do
  cp -r "$source_dir/$part" "$work/src/"
done
# An in-place build of the checkout must not leak into the copy.
rm -rf "$work/src/python/build" "$work/src/python/"*.egg-info "$work/src/python/declsift/"*.so

"$python" -m venv --system-site-packages "$work/venv"
cd "$work/src"
DECLSIFT_BUILD_JOBS=${DECLSIFT_BUILD_JOBS:-2} \
  "$work/venv/bin/pip" install --quiet --no-build-isolation --no-index ./python
# The objects of the install are still in python/build, so the wheel costs
# no second compilation.
"$work/venv/bin/python" -m build --no-isolation --wheel --outdir "$work/dist" python >"$work/build.log"

wheel=$(ls "$work"/dist/declsift-*.whl)
contents=$("$python" -m zipfile -l "$wheel")
for member in declsift/__init__.py declsift/py.typed declsift/_declsift.pyi declsift/_declsift.cpython; do
  grep -q "$member" <<<"$contents" || { echo "$wheel lacks $member"; exit 1; }
done
installed=$(cd "$work" && "$work/venv/bin/python" -c 'import declsift; print(declsift.__file__)')
case $installed in
  "$work/venv/"*) ;;
  *) echo "declsift imported from $installed, not from the venv"; exit 1 ;;
esac
echo "installed $installed; built $wheel"
