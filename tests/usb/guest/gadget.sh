# Sourced in the rig's guest: a USB device 04D9:8008 on dummy_hcd, built through the
# kernel's gadget configfs. Interface 0 is a boot keyboard, interface 1 the lighting
# controller's vendor interface (report 0x3F, 64-byte input and output reports with the
# ID). /dev/hidg0 and /dev/hidg1 are their device sides.

GADGET=/sys/kernel/config/usb_gadget/kadu
GADGET_UDC=$(ls /sys/class/udc | head -n1)

# The keyboard's boot report descriptor, and the controller's: vendor page, report
# 0x3F with 63 data bytes each way.
KEYBOARD_DESCRIPTOR='\x05\x01\x09\x06\xa1\x01\x05\x07\x19\xe0\x29\xe7\x15\x00\x25\x01\x75\x01\x95\x08\x81\x02\x95\x01\x75\x08\x81\x03\x95\x05\x75\x01\x05\x08\x19\x01\x29\x05\x91\x02\x95\x01\x75\x03\x91\x03\x95\x06\x75\x08\x15\x00\x25\x65\x05\x07\x19\x00\x29\x65\x81\x00\xc0'
CONTROLLER_DESCRIPTOR='\x06\x00\xff\x09\x01\xa1\x01\x85\x3f\x15\x00\x26\xff\x00\x75\x08\x95\x3f\x09\x01\x81\x02\x09\x01\x91\x02\xc0'

# gadget_create [SERIAL]: an empty serial leaves the device without a serial string.
gadget_create() {
  local serial=${1-}
  mkdir -p "$GADGET"
  echo 0x04d9 >"$GADGET/idVendor"
  echo 0x8008 >"$GADGET/idProduct"
  echo 0x0100 >"$GADGET/bcdDevice"
  echo 0x0200 >"$GADGET/bcdUSB"
  mkdir -p "$GADGET/strings/0x409"
  echo "Kadu" >"$GADGET/strings/0x409/manufacturer"
  echo "Kadu lighting controller" >"$GADGET/strings/0x409/product"
  [[ -n "$serial" ]] && echo "$serial" >"$GADGET/strings/0x409/serialnumber"
  mkdir -p "$GADGET/configs/c.1/strings/0x409"
  echo "Lighting" >"$GADGET/configs/c.1/strings/0x409/configuration"
  echo 100 >"$GADGET/configs/c.1/MaxPower"
  gadget_function kbd 1 1 8 "$KEYBOARD_DESCRIPTOR"
  gadget_function ctrl 0 0 64 "$CONTROLLER_DESCRIPTOR"
  # Linked in this order: the keyboard is interface 0, listed before the controller.
  ln -s "$GADGET/functions/hid.kbd" "$GADGET/configs/c.1/"
  ln -s "$GADGET/functions/hid.ctrl" "$GADGET/configs/c.1/"
}

gadget_function() {  # name protocol subclass report_length descriptor
  local f="$GADGET/functions/hid.$1"
  mkdir -p "$f"
  echo "$2" >"$f/protocol"
  echo "$3" >"$f/subclass"
  echo "$4" >"$f/report_length"
  printf "$5" >"$f/report_desc"
}

gadget_plug() { echo "$GADGET_UDC" >"$GADGET/UDC"; }
gadget_unplug() { echo "" >"$GADGET/UDC"; }

gadget_remove() {
  [[ -d "$GADGET" ]] || return 0
  [[ -n "$(cat "$GADGET/UDC" 2>/dev/null)" ]] && gadget_unplug
  rm -f "$GADGET"/configs/c.1/hid.*
  rmdir "$GADGET/configs/c.1/strings/0x409" "$GADGET/configs/c.1" "$GADGET"/functions/hid.* \
    "$GADGET/strings/0x409" "$GADGET"
}

# The hidraw node of the controller's interface, once the host side has bound it.
controller_hidraw() {
  local uevent
  for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
    grep -q '^HID_PHYS=.*/input1$' "$uevent" 2>/dev/null && { basename "$(dirname "$(dirname "$uevent")")"; return 0; }
  done
  return 1
}

wait_for_controller() {  # seconds
  local deadline=$((SECONDS + ${1:-10}))
  while ((SECONDS < deadline)); do
    controller_hidraw >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

wait_for_no_controller() {  # seconds
  local deadline=$((SECONDS + ${1:-10}))
  while ((SECONDS < deadline)); do
    controller_hidraw >/dev/null || return 0
    sleep 0.1
  done
  return 1
}
