// Holds many connections open on a server and reports its resident memory before, during
// and after: idle connections, or ones stalled in the middle of a request head.
//
//	conn_flood -addr 127.0.0.1:3038 -pid PID -n 8000 [-head BYTES] [-hold 2s] [-settle 2s]
//
// Prints one line: "fresh KiB, held KiB, after KiB" of the server's VmRSS, where "after"
// is read -settle after every connection was closed.
package main

import (
	"bufio"
	"flag"
	"fmt"
	"log"
	"net"
	"os"
	"strings"
	"sync"
	"time"
)

func rssKiB(pid int) int {
	f, err := os.Open(fmt.Sprintf("/proc/%d/status", pid))
	if err != nil {
		log.Fatal(err)
	}
	defer f.Close()
	s := bufio.NewScanner(f)
	for s.Scan() {
		var kib int
		if n, _ := fmt.Sscanf(s.Text(), "VmRSS: %d kB", &kib); n == 1 {
			return kib
		}
	}
	log.Fatal("no VmRSS")
	return 0
}

func main() {
	addr := flag.String("addr", "127.0.0.1:3038", "server address")
	pid := flag.Int("pid", 0, "server process id")
	n := flag.Int("n", 1000, "connections")
	head := flag.Int("head", 0, "bytes of an unfinished request head sent on each connection (0: none)")
	hold := flag.Duration("hold", 2*time.Second, "how long the connections stay open")
	settle := flag.Duration("settle", 2*time.Second, "wait after closing before the last reading")
	flag.Parse()

	fresh := rssKiB(*pid)
	var partial []byte
	if *head > 0 {
		start := "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: "
		partial = []byte(start + strings.Repeat("a", *head-len(start)))
	}
	conns := make([]net.Conn, *n)
	var wg sync.WaitGroup
	sem := make(chan struct{}, 64)
	for i := range conns {
		wg.Add(1)
		sem <- struct{}{}
		go func(i int) {
			defer wg.Done()
			defer func() { <-sem }()
			c, err := net.Dial("tcp", *addr)
			if err != nil {
				log.Fatal(err)
			}
			if partial != nil {
				// A server that refuses the head may close before all of it is taken.
				c.Write(partial)
			}
			conns[i] = c
		}(i)
	}
	wg.Wait()
	time.Sleep(*hold)
	held := rssKiB(*pid)
	for _, c := range conns {
		c.Close()
	}
	time.Sleep(*settle)
	fmt.Printf("%d %d %d\n", fresh, held, rssKiB(*pid))
}
